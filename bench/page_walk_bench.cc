// The HTTP layer's own cost: walking 100 pages of 50 enrollments (one after another, on one
// keep-alive connection, JSON not parsed) against canvas-sim in its own process, compared with
// curl fetching the same 100 addresses in one run. Paired rounds; the medians are reported, as
// is the ratio to curl for a fresh client (TLS handshake included, like curl's) and for a warm
// one.
#include <benchmark/benchmark.h>
#include <glib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/platform/http.h"
#include "bench/bench_platform.h"
#include "bench/sim_process.h"

namespace gradeloom {
namespace {

constexpr int kPages = 100;

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

std::string pageUri(const SimulatorProcess& server, int page) {
  return "https://" + server.host +
         "/api/v1/courses/118/enrollments?state%5B%5D=active&include%5B%5D=group_ids&per_page=50"
         "&page=" +
         std::to_string(page);
}

// The pages walked, first to last.
struct Pages {
  int first = 1;
  int last = 1;
};

Task<void> walk(HttpClient* client, const SimulatorProcess* server, Pages pages, std::size_t* bytes,
                bool* done) {
  try {
    for (int page = pages.first; page <= pages.last; ++page) {
      HttpRequest request;
      request.uri = pageUri(*server, page);
      request.headers["Authorization"] = "Bearer " + server->token;
      request.authorizedAuthority = server->host;
      HttpResponse response = co_await client->get(std::move(request));
      *bytes += response.body.size();
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "walk failed: %s\n", e.what());
  }
  *done = true;
}

std::size_t bytesWalked = 0;

double walkWith(HttpClient& client, const SimulatorProcess& server, Pages pages) {
  std::size_t& bytes = bytesWalked = 0;
  bool done = false;
  const auto start = Clock::now();
  spawn(walk(&client, &server, pages, &bytes, &done));
  runUntilDone(done);
  return secondsSince(start);
}

double walkWithCurl(const SimulatorProcess& server) {
  std::string command = "curl -s --cacert '" + server.certificate + "' -H 'Authorization: Bearer " +
                        server.token + "'";
  for (int page = 1; page <= kPages; ++page)
    command += " -o /dev/null '" + pageUri(server, page) + "'";
  const auto start = Clock::now();
  if (std::system(command.c_str()) != 0) std::fprintf(stderr, "curl failed\n");
  return secondsSince(start);
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

void BM_WalkHundredPages(benchmark::State& bench) {
  SimulatorProcess server({"--sizes", "5000,0,0"});
  g_setenv("SSL_CERT_FILE", server.certificate.c_str(), TRUE);
  std::vector<double> curl, cold, warm;
  for (auto _ : bench) {
    for (int round = 0; round < 7; ++round) {
      curl.push_back(walkWithCurl(server));
      HttpClient fresh;
      cold.push_back(walkWith(fresh, server, {1, kPages}));
      // The same client again: its connection is open.
      warm.push_back(walkWith(fresh, server, {1, kPages}));
    }
  }
  bench.counters["curl_ms"] = median(curl) * 1e3;
  bench.counters["cold_ms"] = median(cold) * 1e3;
  bench.counters["warm_ms"] = median(warm) * 1e3;
  bench.counters["KB_per_page"] = static_cast<double>(bytesWalked) / kPages / 1e3;
  bench.counters["cold_per_curl"] = median(cold) / median(curl);
  bench.counters["warm_per_curl"] = median(warm) / median(curl);
}
BENCHMARK(BM_WalkHundredPages)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace
}  // namespace gradeloom

BENCHMARK_MAIN();
