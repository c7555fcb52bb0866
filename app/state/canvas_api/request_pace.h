// How fast this program asks Canvas: Canvas throttles each user by a leaky bucket of request
// cost, and tells in every reply how much of it is left ("X-Rate-Limit-Remaining"). While
// plenty is left, requests go side by side; below the low-water mark, one at a time.
#pragma once

#include <coroutine>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "app/platform/scheduler.h"

namespace gradeloom {

class RequestPace {
 public:
  // Canvas's default bucket holds 700 units and charges each request 50 more while it runs.
  // Below 300 left, the four listings that may run side by side (200 in advance charges,
  // then their own cost) could empty it: requests then go one at a time.
  static constexpr double kLowWater = 300;

  RequestPace() = default;
  RequestPace(const RequestPace&) = delete;
  RequestPace& operator=(const RequestPace&) = delete;
  ~RequestPace();

  // A request's turn; it ends when the Flight goes. A request may end after the client that
  // started it is gone (its failure is told to whoever awaited it): the pace is then left alone.
  class Flight {
   public:
    explicit Flight(RequestPace* pace) : pace_(pace), alive_(pace->alive_) {}
    Flight(Flight&& other) noexcept
        : pace_(std::exchange(other.pace_, nullptr)), alive_(std::move(other.alive_)) {}
    Flight& operator=(Flight&&) = delete;
    Flight(const Flight&) = delete;
    ~Flight() {
      const std::shared_ptr<bool> alive = alive_.lock();
      if (pace_ && alive && *alive) pace_->end();
    }

   private:
    RequestPace* pace_;
    std::weak_ptr<bool> alive_;
  };

  struct Turn {
    RequestPace& pace;
    bool await_ready() { return pace.startNow(); }
    void await_suspend(std::coroutine_handle<> waiting) { pace.waiting_.push_back(waiting); }
    Flight await_resume() { return Flight(&pace); }
  };
  // Waits until a request may start (at once unless the bucket is low and one is running).
  Turn turn() { return Turn{*this}; }

  // A listing's page answered "throttled" is asked again this many times at most, after a
  // delay that doubles from 30 s up to 2 min, or after the reply's Retry-After (at most 10 min).
  static constexpr unsigned kThrottledRetries = 3;
  static unsigned throttledDelayMs(unsigned answersInARow,
                                   std::optional<unsigned> retryAfterSeconds);

  // Reads a reply's "X-Rate-Limit-Remaining" (an empty or unreadable value changes nothing).
  void note(const std::string& remaining);
  bool low() const { return low_; }
  int inFlight() const { return inFlight_; }

 private:
  bool startNow();
  void end();
  // Starts waiting requests, on the main loop, while the pace allows.
  void wake();

  int inFlight_ = 0;
  bool low_ = false;
  std::deque<std::coroutine_handle<>> waiting_;
  // Tells resumptions queued on the main loop whether this object is still there.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// Resumes the awaiting coroutine after `milliseconds` on `scheduler`'s clock.
struct Pause {
  Scheduler& scheduler;
  unsigned milliseconds;
  sigc::connection timer;
  bool await_ready() const { return milliseconds == 0; }
  void await_suspend(std::coroutine_handle<> waiting) {
    timer = scheduler.once(milliseconds, [waiting] { waiting.resume(); });
  }
  void await_resume() {}
};

}  // namespace gradeloom
