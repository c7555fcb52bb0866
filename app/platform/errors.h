// The failure types that callers tell apart.
#pragma once

#include <stdexcept>
#include <string>

namespace gradeloom {

// A request was attempted while the Canvas host name or token is absent.
struct NoCredentials : std::exception {
  const char* what() const noexcept override { return "NoCredentials"; }
};

// A JSON value did not have the form a record or file format needs.
struct FormatError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// A reply longer than the request allowed; it was not read to its end.
struct BodyTooLarge : FormatError {
  using FormatError::FormatError;
};

// A transport failure (connection, name resolution, TLS, too many redirects); names the URI.
struct HttpError : std::runtime_error {
  HttpError(const std::string& uri, const std::string& message)
      : std::runtime_error(message + " (" + uri + ")"), uri(uri) {}
  std::string uri;
};

// A file that should be there is not.
struct FileNotFound : std::runtime_error {
  explicit FileNotFound(const std::string& name)
      : std::runtime_error("File not found: " + name), name(name) {}
  std::string name;
};

// The operation was abandoned through its GCancellable; nobody waits for its result.
struct Cancelled : std::exception {
  const char* what() const noexcept override { return "Cancelled"; }
};

// A file or store could not be read or written.
struct StorageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

}  // namespace gradeloom

namespace gradeloom {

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

// An operation named a course the program does not know.
struct UnknownCourse : std::runtime_error {
  explicit UnknownCourse(const std::string& courseId)
      : std::runtime_error("Unknown course " + courseId), courseId(courseId) {}
  std::string courseId;
};

}  // namespace gradeloom
