#include "app/platform/task.h"

#include <cstdio>
#include <string>

#include "app/platform/errors.h"

namespace gradeloom {

namespace detail {

void Detached::promise_type::unhandled_exception() noexcept {
  reportUnhandled(std::current_exception());
}

void reportUnhandled(std::exception_ptr error) noexcept {
  std::fprintf(stderr, "Unhandled error: %s\n", describeError(error).c_str());
  std::fflush(stderr);
}

Detached runDetached(Task<void> task) {
  try {
    co_await std::move(task);
  } catch (...) {
    reportUnhandled(std::current_exception());
  }
}

}  // namespace detail

void spawn(Task<void> task) { detail::runDetached(std::move(task)); }

std::string describeError(std::exception_ptr error) {
  try {
    if (error) std::rethrow_exception(error);
    return "unknown error";
  } catch (const NoCredentials&) {
    return "NoCredentials: no Canvas host name or token is set";
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "unknown error";
  }
}

}  // namespace gradeloom
