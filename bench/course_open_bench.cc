// Opening a course against canvas-sim (in a process of its own) with a real server's latency
// (80 ms a request) and Canvas's throttling bucket: the time from pressing the course to having
// it in memory, the number of requests, and how many the bucket refused, for a course of 600
// students / 60 groups and one of 5,000 students / 500 groups. Each is opened as a server
// without the faster listings serves it (the enrollments one bookmark page after another, one
// membership listing per group) and as Canvas does (the users' numbered pages side by side,
// the members with the groups).
#include <benchmark/benchmark.h>
#include <glib.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/state/server_info.h"
#include "bench/bench_platform.h"
#include "bench/big_course_load.h"
#include "bench/sim_process.h"

namespace gradeloom {
namespace {

Task<void> open(ServerInfoNotifier* state, CourseId courseId, bool* done) {
  try {
    co_await state->populateCourse(courseId);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "load failed: %s\n", e.what());
  }
  *done = true;
}

void BM_OpenCourse(benchmark::State& bench) {
  const std::string students = std::to_string(bench.range(0));
  const std::string groups = std::to_string(bench.range(1));
  const bool parallel = bench.range(2) != 0;
  useBenchPlatform();
  std::vector<std::string> arguments{"--sizes", students + "," + groups + ",0,40", "--latency",
                                     "80", "--rate-limit"};
  if (!parallel) arguments.push_back("--without-fast-listings");
  SimulatorProcess server(arguments);
  g_setenv("SSL_CERT_FILE", server.certificate.c_str(), TRUE);
  double requests = 0, throttled = 0;
  for (auto _ : bench) {
    bench.PauseTiming();
    auto state = std::make_unique<ServerInfoNotifier>();
    state->hostname = server.host;
    state->token = server.token;
    state->courseInfos.set("118", CourseInfo("Big"));
    const Json before = simStats(*state);
    bench.ResumeTiming();
    bool done = false;
    spawn(open(state.get(), "118", &done));
    runUntilDone(done);
    bench.PauseTiming();
    const Json after = simStats(*state);
    // Less the counter's own request.
    requests = after["requests"].get<double>() - before["requests"].get<double>() - 1;
    throttled = after["throttled"].get<double>() - before["throttled"].get<double>();
    ServerInfoNotifier::retire(std::move(state));
    bench.ResumeTiming();
  }
  bench.counters["requests"] = requests;
  bench.counters["throttled"] = throttled;
}
BENCHMARK(BM_OpenCourse)
    ->ArgNames({"students", "groups", "parallel"})
    ->Args({600, 60, 0})
    ->Args({600, 60, 1})
    ->Args({5000, 500, 0})
    ->Args({5000, 500, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

}  // namespace
}  // namespace gradeloom

BENCHMARK_MAIN();
