// The memory a big course takes: 5,000 students, 500 groups and 50,000 ungraded submissions,
// served by canvas-sim in a process of its own so that only the program's memory is counted.
// Reports the JSON received, the resident memory the loaded course adds, and the peak during
// the load, each also as a multiple of the JSON received.
#include <benchmark/benchmark.h>
#include <glib.h>
#include <malloc.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/state/server_info.h"
#include "app/views/rows/staff_rows.h"
#include "bench/bench_platform.h"
#include "bench/big_course_load.h"
#include "bench/sim_process.h"

namespace gradeloom {
namespace {

// A field of /proc/self/status in bytes ("VmRSS", "VmHWM").
double statusBytes(const std::string& field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind(field + ":", 0) == 0) return std::stod(line.substr(field.size() + 1)) * 1024;
  return 0;
}

// Restarts the peak resident figure (VmHWM) from the current one.
void resetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

void BM_BigCourseMemory(benchmark::State& bench) {
  useBenchPlatform();
  // Every submission filed under a grader: every assignment per student (0), or divided as a
  // course is, a third by one grader, a third per student, a third per group (1).
  std::vector<std::string> arguments{"--sizes", "5000,500,50000"};
  if (bench.range(0) == 1) arguments.push_back("--divided");
  SimulatorProcess server(arguments);
  g_setenv("SSL_CERT_FILE", server.certificate.c_str(), TRUE);
  for (auto _ : bench) {
    auto state = std::make_unique<ServerInfoNotifier>();
    state->hostname = server.host;
    state->token = server.token;
    state->courseInfos.set("118", CourseInfo("Big"));
    // The connection and the HTTP layer's own start-up memory come before the baseline.
    const double before = served(*state);
    malloc_trim(0);
    const double rssBefore = statusBytes("VmRSS");
    resetPeak();
    loadWhole(*state);
    // The course page lists each member's waiting work on the staff panel, and a member's page
    // their queue: both read through the state object, as the program does, before measuring.
    double filed = 0;
    if (const CourseInfo* course = state->courseInfo("118")) {
      const std::vector<StaffRow> rows = staffRows(course, std::nullopt, DateTime::now());
      benchmark::DoNotOptimize(rows.data());
      for (const Enrollment& member : course->staff())
        filed += static_cast<double>(queueRows(*course, member.userId).size());
    }
    const double peak = statusBytes("VmHWM") - rssBefore;
    const double addedUntrimmed = statusBytes("VmRSS") - rssBefore;
    malloc_trim(0);
    const double added = statusBytes("VmRSS") - rssBefore;
    const double json = served(*state) - before;  // (the counter's own replies are ~25 bytes)
    bench.counters["filed"] = filed;
    bench.counters["json_MB"] = json / 1e6;
    bench.counters["added_MB"] = added / 1e6;
    bench.counters["added_untrimmed_MB"] = addedUntrimmed / 1e6;
    bench.counters["peak_MB"] = peak / 1e6;
    bench.counters["added_per_json"] = added / json;
    bench.counters["peak_per_json"] = peak / json;
    ServerInfoNotifier::retire(std::move(state));
  }
}
BENCHMARK(BM_BigCourseMemory)
    ->ArgName("divided")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

}  // namespace
}  // namespace gradeloom

BENCHMARK_MAIN();
