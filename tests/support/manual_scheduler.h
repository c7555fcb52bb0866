// A Scheduler whose time moves only when a test says so.
#pragma once

#include <algorithm>
#include <list>

#include "app/platform/scheduler.h"

namespace gradeloom::testing {

class ManualScheduler : public Scheduler {
 public:
  sigc::connection once(unsigned milliseconds, const sigc::slot<void()>& action) override {
    return add(milliseconds, action, false);
  }
  sigc::connection every(unsigned milliseconds, const sigc::slot<void()>& action) override {
    return add(milliseconds, action, true);
  }

  std::int64_t nowUs() const override { return static_cast<std::int64_t>(now_) * 1000; }

  // Moves time on, firing every timer that falls due, in order.
  void advance(unsigned milliseconds) {
    const unsigned long long until = now_ + milliseconds;
    while (true) {
      auto next = std::min_element(timers_.begin(), timers_.end(),
                                   [](const Timer& a, const Timer& b) { return a.due < b.due; });
      if (next == timers_.end() || next->due > until) break;
      now_ = next->due;
      if (next->fire.empty()) {
        timers_.erase(next);
        continue;
      }
      if (next->repeat) {
        next->due += next->period;
        next->fire.emit();
      } else {
        sigc::signal<void()> fire = next->fire;
        timers_.erase(next);
        fire.emit();
      }
    }
    now_ = until;
  }

  // Timers still waiting (cancelled ones are not counted).
  std::size_t pending() const {
    return std::count_if(timers_.begin(), timers_.end(),
                         [](const Timer& t) { return !t.fire.empty(); });
  }
  // Timers still waiting to run once (retries, rechecks), not the periodic ones.
  std::size_t pendingOnce() const {
    return std::count_if(timers_.begin(), timers_.end(),
                         [](const Timer& t) { return !t.fire.empty() && !t.repeat; });
  }

 private:
  struct Timer {
    unsigned long long due;
    unsigned period;
    bool repeat;
    sigc::signal<void()> fire;
  };
  sigc::connection add(unsigned milliseconds, const sigc::slot<void()>& action, bool repeat) {
    timers_.push_back(Timer{now_ + milliseconds, milliseconds, repeat, {}});
    return timers_.back().fire.connect(action);
  }

  unsigned long long now_ = 0;
  std::list<Timer> timers_;
};

}  // namespace gradeloom::testing
