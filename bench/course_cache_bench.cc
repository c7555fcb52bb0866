// The kept copy of a big course (5,000 students, 500 groups, 50,000 waiting submissions) against
// a full load from canvas-sim in its own process with 80 ms a request: the load's time and CPU,
// the CPU of writing and of reading the kept copy, its size against the JSON the load received,
// and the time a reopening takes to have the course in memory from the copy.
#include <benchmark/benchmark.h>
#include <glib.h>
#include <glib/gstdio.h>
#include <sys/stat.h>

#include <cstdio>
#include <ctime>
#include <memory>
#include <string>

#include "app/platform/platform_services.h"
#include "app/state/course/course_cache.h"
#include "app/state/server_info.h"
#include "bench/bench_platform.h"
#include "bench/big_course_load.h"
#include "bench/sim_process.h"

namespace gradeloom {
namespace {

double cpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

double wallSeconds() { return static_cast<double>(g_get_monotonic_time()) / 1e6; }

Task<void> reopen(ServerInfoNotifier* state, bool* done) {
  const std::optional<DateTime> kept = co_await state->openCachedCourse("118");
  if (!kept) std::fprintf(stderr, "no kept copy\n");
  *done = true;
}

// Lets the writes the load started finish.
void settle(ServerInfoNotifier& state) {
  const gint64 until = g_get_monotonic_time() + 500000;
  while (state.busy() || g_get_monotonic_time() < until) g_main_context_iteration(nullptr, FALSE);
}

std::unique_ptr<ServerInfoNotifier> signedIn(const SimulatorProcess& server) {
  auto state = std::make_unique<ServerInfoNotifier>();
  state->hostname = server.host;
  state->token = server.token;
  state->courseInfos.set("118", CourseInfo("Big"));
  return state;
}

void BM_CachedBigCourse(benchmark::State& bench) {
  useBenchPlatform();
  SimulatorProcess server({"--sizes", "5000,500,50000", "--latency", "80"});
  g_setenv("SSL_CERT_FILE", server.certificate.c_str(), TRUE);
  for (auto _ : bench) {
    auto loaded = signedIn(server);
    const double before = served(*loaded);
    double wall = wallSeconds(), cpu = cpuSeconds();
    loadWhole(*loaded);
    const double loadWall = wallSeconds() - wall, loadCpuWithKeeping = cpuSeconds() - cpu;
    const double json = served(*loaded) - before;
    settle(*loaded);

    // The copy as the program writes it (text built, then written whole), timed on its own.
    const CourseInfo& course = *loaded->courseInfo("118");
    const std::string scratch = std::string(g_get_tmp_dir()) + "/gradeloom-kept-bench.json";
    cpu = cpuSeconds();
    const std::string text = courseCacheBytes("118", DateTime::now(), loaded->currentUser,
                                              rosterCacheBytes(course), course);
    g_file_set_contents(scratch.c_str(), text.data(), static_cast<gssize>(text.size()), nullptr);
    const double writeCpu = cpuSeconds() - cpu;

    g_unlink(scratch.c_str());
    // The load wrote the copy twice (after the course and after its waiting work).
    const double loadCpu = loadCpuWithKeeping - 2 * writeCpu;

    std::string keptPath;
    bool pathDone = false;
    spawn([](std::string* out, bool* finished) -> Task<void> {
      *out = (co_await paths().cacheDirectory()) + "/" + courseCacheFileName("118");
      *finished = true;
    }(&keptPath, &pathDone));
    runUntilDone(pathDone);
    struct stat kept {};
    stat(keptPath.c_str(), &kept);
    ServerInfoNotifier::retire(std::move(loaded));

    auto reopened = signedIn(server);
    wall = wallSeconds();
    cpu = cpuSeconds();
    bool done = false;
    spawn(reopen(reopened.get(), &done));
    runUntilDone(done);
    const double readWall = wallSeconds() - wall, readCpu = cpuSeconds() - cpu;
    ServerInfoNotifier::retire(std::move(reopened));

    bench.counters["load_s"] = loadWall;
    bench.counters["load_cpu_s"] = loadCpu;
    bench.counters["write_cpu_s"] = writeCpu;
    bench.counters["read_cpu_s"] = readCpu;
    bench.counters["write_per_load_cpu"] = writeCpu / loadCpu;
    bench.counters["read_per_load_cpu"] = readCpu / loadCpu;
    bench.counters["kept_MB"] = static_cast<double>(kept.st_size) / 1e6;
    bench.counters["json_MB"] = json / 1e6;
    bench.counters["kept_per_json"] = static_cast<double>(kept.st_size) / json;
    bench.counters["reopen_per_load"] = readWall / loadWall;
  }
}
BENCHMARK(BM_CachedBigCourse)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace
}  // namespace gradeloom

BENCHMARK_MAIN();
