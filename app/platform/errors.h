// The failure types that callers tell apart.
#pragma once

#include <stdexcept>
#include <string>

namespace gradeloom {

// An address as a message may show it: without its query, which can hold a file's download
// "verifier" (anyone holding the whole address can download the file) or a page token.
inline std::string withoutQuery(const std::string& uri) {
  return uri.substr(0, uri.find_first_of("?#"));
}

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
      : std::runtime_error(message + " (" + withoutQuery(uri) + ")"), uri(uri) {}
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
