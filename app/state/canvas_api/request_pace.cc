/*
 * Decides when a request may start: freely while the rate limit has room, one at a time once the
 * remaining amount falls below the low-water mark. A request that startNow turns away waits as a
 * coroutine in a queue. Both end and a note that lifts the low state call wake, which resumes
 * waiters in order.
 */
#include "app/state/canvas_api/request_pace.h"

#include <glib.h>

#include <algorithm>
#include <cstdlib>

namespace gradeloom {

RequestPace::~RequestPace() { *alive_ = false; }

unsigned RequestPace::throttledDelayMs(unsigned answersInARow,
                                       std::optional<unsigned> retryAfterSeconds) {
  if (retryAfterSeconds) return std::min(*retryAfterSeconds, 600u) * 1000;
  unsigned delay = 30000;
  // The delay is 30 s after the first throttled answer, 60 s after the second and 120 s from the
  // third on.
  for (unsigned i = 1; i < answersInARow && delay < 120000; ++i) delay *= 2;
  return std::min(delay, 120000u);
}

bool RequestPace::startNow() {
  if (low_ && inFlight_ > 0) return false;
  ++inFlight_;
  return true;
}

void RequestPace::end() {
  --inFlight_;
  wake();
}

void RequestPace::note(const std::string& remaining) {
  if (remaining.empty()) return;
  char* end = nullptr;
  const double left = std::strtod(remaining.c_str(), &end);
  // Text that is not a number leaves the current state as it was.
  if (end == remaining.c_str()) return;
  const bool wasLow = low_;
  low_ = left < kLowWater;
  if (wasLow && !low_) wake();
}

void RequestPace::wake() {
  while (!waiting_.empty() && (!low_ || inFlight_ == 0)) {
    // The slot is taken before the waiter runs, so in the low state this loop stops after one and
    // startNow refuses newcomers meanwhile.
    ++inFlight_;
    struct Resume {
      std::coroutine_handle<> waiting;
      std::shared_ptr<bool> alive;
    };
    // Resumed from the main loop, not from inside the request that just ended.
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer data) {
          auto* resume = static_cast<Resume*>(data);
          // The pace may be destroyed before the main loop gets here; the shared flag outlives it
          // and then keeps the waiter from being resumed.
          if (*resume->alive) resume->waiting.resume();
          return G_SOURCE_REMOVE;
        },
        new Resume{waiting_.front(), alive_},
        [](gpointer data) { delete static_cast<Resume*>(data); });
    waiting_.pop_front();
  }
}

}  // namespace gradeloom
