// Opening a course against the Canvas simulator with a real server's latency (80 ms a request):
// the time from pressing the course to having it in memory, and the number of requests, for a
// course of 600 students / 60 groups and one of 5,000 students / 500 groups.
#include <benchmark/benchmark.h>
#include <glib.h>

#include <memory>
#include <optional>
#include <string>

#include "app/state/server_info.h"
#include "bench/bench_platform.h"
#include "tools/canvas_sim/simulator.h"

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
  const int students = static_cast<int>(bench.range(0));
  const int groups = static_cast<int>(bench.range(1));
  useBenchPlatform();

  canvas_sim::Simulator sim(
      canvas_sim::generatedDataSet(11, canvas_sim::Sizes{students, 6, groups, 40, 0}));
  g_setenv("SSL_CERT_FILE", sim.certificatePath().c_str(), TRUE);
  sim.setLatency(80);
  std::size_t requests = 0;
  for (auto _ : bench) {
    bench.PauseTiming();
    auto state = std::make_unique<ServerInfoNotifier>();
    state->hostname = sim.authority();
    state->token = sim.token();
    state->courseInfos.set("118", CourseInfo("Big"));
    sim.clearRequests();
    bench.ResumeTiming();
    bool done = false;
    spawn(open(state.get(), "118", &done));
    runUntilDone(done);
    bench.PauseTiming();
    requests = sim.requests().size();
    ServerInfoNotifier::retire(std::move(state));
    bench.ResumeTiming();
  }
  bench.counters["requests"] = static_cast<double>(requests);
}
BENCHMARK(BM_OpenCourse)
    ->Args({600, 60})
    ->Args({5000, 500})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

}  // namespace
}  // namespace gradeloom

BENCHMARK_MAIN();
