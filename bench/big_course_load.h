// What the benchmarks against canvas-sim in its own process share: a whole load of course 118
// (the course, then its waiting work) and how many bytes the simulator has served.
#pragma once

#include <cstdio>

#include "app/state/server_info.h"
#include "bench/bench_platform.h"

namespace gradeloom {

// Loads course 118 whole, waiting in the main loop; a failure is printed, not thrown.
inline void loadWhole(ServerInfoNotifier& state) {
  bool done = false;
  spawn([](ServerInfoNotifier* s, bool* finished) -> Task<void> {
    try {
      co_await s->populateCourse("118");
      co_await s->getUngraded("118");
    } catch (const std::exception& e) {
      std::fprintf(stderr, "load failed: %s\n", e.what());
    }
    *finished = true;
  }(&state, &done));
  runUntilDone(done);
}

// canvas-sim's counters: "bytes_served", "requests" (this one's own included), "throttled".
inline Json simStats(ServerInfoNotifier& state) {
  Json stats;
  bool done = false;
  spawn([](ServerInfoNotifier* s, Json* out, bool* finished) -> Task<void> {
    HttpResponse response = co_await s->get("/sim/stats");
    *out = Json::parse(response.body);
    *finished = true;
  }(&state, &stats, &done));
  runUntilDone(done);
  return stats;
}

// The bytes canvas-sim has sent so far (its own counter's replies are ~25 bytes).
inline double served(ServerInfoNotifier& state) {
  return simStats(state)["bytes_served"].get<double>();
}

}  // namespace gradeloom
