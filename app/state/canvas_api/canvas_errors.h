// The failures of talking to Canvas that callers tell apart.
#pragma once

#include <stdexcept>
#include <string>

namespace gradeloom {

// A request was attempted while the Canvas host name or token is absent.
struct NoCredentials : std::exception {
  const char* what() const noexcept override {
    return "NoCredentials: no Canvas host name or token is set";
  }
};

// A listing that the server refused part-way (or at once): what was collected is not the
// whole list, so it must not replace a complete one.
struct ListingRefused : std::runtime_error {
  ListingRefused(const std::string& path, int status, bool throttled = false)
      : std::runtime_error("The server refused the listing " + path + " (status " +
                           std::to_string(status) + ")" +
                           (throttled ? " (rate limit exceeded)" : "")),
        path(path),
        status(status),
        throttled(throttled) {}
  std::string path;
  int status;
  // Canvas's throttling: 403 "Rate Limit Exceeded", or 429. Any other 403 is a refusal.
  bool throttled;
};

// The server answered a request with a status that the operation cannot use.
struct RequestRefused : std::runtime_error {
  RequestRefused(const std::string& uri, int status, bool throttled)
      : std::runtime_error("The server answered " + std::to_string(status) +
                           (throttled ? " (rate limit exceeded)" : "") + " (" + uri + ")"),
        uri(uri),
        status(status),
        throttled(throttled) {}
  std::string uri;
  int status;
  // Canvas's throttling: 403 "Rate Limit Exceeded", or 429.
  bool throttled;
};

}  // namespace gradeloom
