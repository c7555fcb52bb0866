// The failures of talking to Canvas that callers tell apart.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>

#include "app/platform/errors.h"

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
  // How long the server asked to be left alone ("Retry-After"), when it said.
  std::optional<unsigned> retryAfterSeconds;
};

// The server answered a request with a status that the operation cannot use.
struct RequestRefused : std::runtime_error {
  RequestRefused(const std::string& uri, int status, bool throttled)
      : std::runtime_error("The server answered " + std::to_string(status) +
                           (throttled ? " (rate limit exceeded)" : "") + " (" + withoutQuery(uri) +
                           ")"),
        uri(uri),
        status(status),
        throttled(throttled) {}
  std::string uri;
  int status;
  // Canvas's throttling: 403 "Rate Limit Exceeded", or 429.
  bool throttled;
  // How long the server asked to be left alone ("Retry-After"), when it said.
  std::optional<unsigned> retryAfterSeconds;
};

// Neither the Files listing nor a read by id finds the shared file where it was: it was deleted,
// or a colleague's upload replaced it and the listing (served from a replica) does not show the
// new file yet. Looked for again a few seconds later before it counts as deleted.
struct FileNotFoundYet : std::runtime_error {
  FileNotFoundYet() : std::runtime_error("the shared file was not found where it was") {}
};

}  // namespace gradeloom
