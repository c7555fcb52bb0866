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

// A file or store could not be read or written.
struct StorageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

}  // namespace gradeloom
