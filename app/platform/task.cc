/*
 * Starts tasks that nobody awaits and turns exceptions into text. `spawn` hands its task to a
 * self-destroying coroutine, which awaits it and passes whatever it throws to `reportUnhandled`.
 */
#include "app/platform/task.h"

#include <cstdio>
#include <string>

#include "app/platform/errors.h"

namespace gradeloom {

namespace detail {

void Detached::promise_type::unhandled_exception() noexcept {
  reportUnhandled(std::current_exception());
}

void reportUnhandled(const std::exception_ptr& error) noexcept {
  // An abandoned operation is no failure: whoever cancelled it no longer waits for it.
  try {
    std::rethrow_exception(error);
  } catch (const Cancelled&) {
    return;
  } catch (...) {
  }
  std::fprintf(stderr, "Unhandled error: %s\n", describeError(error).c_str());
  std::fflush(stderr);
}

// The task is a by-value parameter, so it lives in this coroutine's frame until the await has
// ended.
Detached runDetached(Task<void> task) {
  try {
    co_await std::move(task);
  } catch (...) {
    reportUnhandled(std::current_exception());
  }
}

}  // namespace detail

void spawn(Task<void> task) { detail::runDetached(std::move(task)); }

std::string describeError(const std::exception_ptr& error) {
  try {
    // Rethrowing is how the exception's type is found; a null pointer must not be rethrown.
    if (error) std::rethrow_exception(error);
    return "unknown error";
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "unknown error";
  }
}

}  // namespace gradeloom
