// The waiting work of a big course (5,000 students, 500 groups, 50,000 waiting submissions over
// 60 assignments) from canvas-sim in its own process at 80 ms a request: the whole listing as one
// listing page after page, and in parts by assignment side by side; a refresh when nothing
// changed, and one after 100 new submissions and 100 gradings; and the listing in parts under
// Canvas's rate limit (the simulator's bucket with Canvas's defaults).
#include <benchmark/benchmark.h>
#include <glib.h>

#include <cstdio>
#include <memory>
#include <string>

#include "app/state/server_info.h"
#include "bench/bench_platform.h"
#include "bench/sim_process.h"

namespace gradeloom {
namespace {

double wallSeconds() { return static_cast<double>(g_get_monotonic_time()) / 1e6; }

Task<void> noteEnd(Task<void> task, bool* done) {
  try {
    co_await std::move(task);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "failed: %s\n", e.what());
  }
  *done = true;
}

// Runs the task to its end; its time on the wall clock in seconds.
double timed(Task<void> task) {
  bool done = false;
  const double start = wallSeconds();
  spawn(noteEnd(std::move(task), &done));
  runUntilDone(done);
  return wallSeconds() - start;
}

struct Served {
  double requests = 0;
  double throttled = 0;
};

Task<void> readServed(ServerInfoNotifier* state, Served* out) {
  HttpResponse response = co_await state->get("/sim/stats");
  const Json stats = Json::parse(response.body);
  out->requests = stats["requests"].get<double>();
  out->throttled = stats["throttled"].get<double>();
}

// What canvas-sim has answered so far, this question included.
Served served(ServerInfoNotifier& state) {
  Served out;
  timed(readServed(&state, &out));
  return out;
}

// The requests between two readings.
double between(const Served& before, const Served& after) {
  return after.requests - before.requests - 1;
}

// A task's time on the wall clock and the requests it made.
struct Measured {
  double seconds = 0;
  double requests = 0;
};

Measured measured(ServerInfoNotifier& state, Task<void> task) {
  const Served before = served(state);
  Measured out;
  out.seconds = timed(std::move(task));
  out.requests = between(before, served(state));
  return out;
}

Task<void> populate(ServerInfoNotifier* state) { co_await state->populateCourse("118"); }

Task<void> change(ServerInfoNotifier* state) {
  co_await state->get("/sim/change?new=100&graded=100");
}

std::unique_ptr<ServerInfoNotifier> loadedCourse(const SimulatorProcess& server) {
  g_setenv("SSL_CERT_FILE", server.certificate.c_str(), TRUE);
  auto state = std::make_unique<ServerInfoNotifier>();
  state->hostname = server.host;
  state->token = server.token;
  state->courseInfos.set("118", CourseInfo("Big"));
  timed(populate(state.get()));
  return state;
}

void BM_WaitingWork(benchmark::State& bench) {
  useBenchPlatform();
  SimulatorProcess server({"--sizes", "5000,500,50000,60", "--latency", "80"});
  for (auto _ : bench) {
    auto state = loadedCourse(server);
    CourseInfo& course = *state->courseInfo("118");
    const OrderedMap<AssignmentId, Assignment> assignments = course.assignmentsById;
    // A course whose assignments are unknown is listed as one listing.
    course.assignmentsById = {};
    const Measured asOne = measured(*state, state->getUngraded("118"));
    course.assignmentsById = assignments;
    const Measured inParts = measured(*state, state->getUngraded("118"));
    const Measured unchanged = measured(*state, state->refreshUngraded("118"));
    timed(change(state.get()));
    const Measured changed = measured(*state, state->refreshUngraded("118"));
    ServerInfoNotifier::retire(std::move(state));

    bench.counters["as_one_s"] = asOne.seconds;
    bench.counters["as_one_requests"] = asOne.requests;
    bench.counters["in_parts_s"] = inParts.seconds;
    bench.counters["in_parts_requests"] = inParts.requests;
    bench.counters["in_parts_per_as_one"] = inParts.seconds / asOne.seconds;
    bench.counters["unchanged_refresh_requests"] = unchanged.requests;
    bench.counters["unchanged_refresh_per_whole"] = unchanged.seconds / inParts.seconds;
    bench.counters["refresh_after_200_changes_requests"] = changed.requests;
  }
}
BENCHMARK(BM_WaitingWork)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void BM_WaitingWorkRateLimited(benchmark::State& bench) {
  useBenchPlatform();
  SimulatorProcess server({"--sizes", "5000,500,50000,60", "--latency", "80", "--rate-limit"});
  for (auto _ : bench) {
    auto state = loadedCourse(server);
    const Served before = served(*state);
    const double inParts = timed(state->getUngraded("118"));
    const Served after = served(*state);
    ServerInfoNotifier::retire(std::move(state));
    bench.counters["in_parts_s"] = inParts;
    bench.counters["throttled_answers"] = after.throttled - before.throttled;
  }
}
BENCHMARK(BM_WaitingWorkRateLimited)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// The course's grade-change log with 20,000 gradings in the last 14 days: its first read and a
// read when nothing is new, against listing the waiting work once.
void BM_GradingActivity(benchmark::State& bench) {
  useBenchPlatform();
  SimulatorProcess server(
      {"--sizes", "5000,500,50000,60", "--latency", "80", "--grade-log", "20000"});
  for (auto _ : bench) {
    auto state = loadedCourse(server);
    const Measured listing = measured(*state, state->getUngraded("118"));
    const Measured first = measured(*state, state->refreshGradingActivity("118"));
    const GradingActivity* activity = state->gradingActivity("118");
    bench.counters["events"] = activity ? static_cast<double>(activity->events.size()) : 0;
    const Measured again = measured(*state, state->refreshGradingActivity("118"));
    ServerInfoNotifier::retire(std::move(state));

    bench.counters["listing_s"] = listing.seconds;
    bench.counters["listing_requests"] = listing.requests;
    bench.counters["log_s"] = first.seconds;
    bench.counters["log_requests"] = first.requests;
    bench.counters["log_per_listing"] = first.seconds / listing.seconds;
    bench.counters["log_requests_per_listing"] = first.requests / listing.requests;
    bench.counters["nothing_new_s"] = again.seconds;
    bench.counters["nothing_new_requests"] = again.requests;
  }
}
BENCHMARK(BM_GradingActivity)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace
}  // namespace gradeloom

BENCHMARK_MAIN();
