// Timers on the main loop behind an interface, so that tests can drive time by hand.
#pragma once

#include <sigc++/sigc++.h>

#include <cstdint>

namespace gradeloom {

class Scheduler {
 public:
  virtual ~Scheduler() = default;
  // Runs `action` once after `milliseconds`; disconnecting the connection cancels it.
  virtual sigc::connection once(unsigned milliseconds, const sigc::slot<void()>& action) = 0;
  // Runs `action` every `milliseconds` until disconnected.
  virtual sigc::connection every(unsigned milliseconds, const sigc::slot<void()>& action) = 0;
  // The time its timers run by, in microseconds from an arbitrary start.
  virtual std::int64_t nowUs() const = 0;
};

// The GLib main loop's timeouts.
class MainLoopScheduler : public Scheduler {
 public:
  sigc::connection once(unsigned milliseconds, const sigc::slot<void()>& action) override;
  sigc::connection every(unsigned milliseconds, const sigc::slot<void()>& action) override;
  std::int64_t nowUs() const override;
};

}  // namespace gradeloom
