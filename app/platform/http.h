// The HTTP layer on libsoup: GET through one shared keep-alive session with our own redirect
// loop, and multipart POST through a session made for that one request.
//
// The bearer token travels only over https to the authority it belongs to: every hop of a
// redirect is checked again, and the "Authorization" header is dropped on the way to any other
// host, port or scheme.
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/platform/date_time.h"
#include "app/platform/gobject_ptr.h"
#include "app/platform/task.h"

typedef struct _SoupSession SoupSession;
typedef struct _GCancellable GCancellable;

namespace gradeloom {

using HeaderMap = std::map<std::string, std::string>;

struct HttpResponse {
  int status = 0;
  // Lower-case names; several lines of one name are each trimmed at the right and joined with ",".
  HeaderMap headers;
  // Decoded with the charset of the Content-Type header.
  std::string body;
  // The address that answered, after redirects.
  std::string uri;

  // The header's value, or the empty text when it is missing. `name` in lower case.
  std::string header(const std::string& name) const;
  // Canvas's throttling answer: 429, or 403 with "Rate Limit Exceeded" in the body.
  bool throttled() const;
  // When the server answered, by its own clock (the Date header), when it says.
  std::optional<DateTime> serverDate() const;
};

struct HttpRequest {
  std::string uri;
  HeaderMap headers;
  // The authority ("host" or "host:port") to which an "Authorization" header may be sent,
  // over https only. Empty: the header is never sent.
  std::string authorizedAuthority;
  // Abandons the request when cancelled (it then fails with Cancelled). Not owned: the caller
  // keeps it alive while the request runs.
  GCancellable* cancellable = nullptr;
  // When not zero, the request fails with BodyTooLarge as soon as the body grows past this
  // many bytes, rather than being read whole first.
  std::size_t maxBodyBytes = 0;
};

struct FormField {
  std::string name;
  std::string value;
};

struct FilePart {
  std::string fieldName;
  std::string fileName;
  std::string contentType;
  std::string bytes;
};

class HttpClient {
 public:
  // Trusts the system's certificate store, or only the bundle named by SSL_CERT_FILE when set.
  HttpClient();
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  static constexpr int kMaxRedirects = 5;
  // Keep-alive connections to one host at most (Canvas allows that much concurrency).
  static constexpr int kConnectionsPerHost = 10;
  // A request that receives nothing for this long fails with HttpError, so that a stalled
  // server cannot hold an operation forever. Process-wide; tests shorten it.
  static inline unsigned timeoutSeconds = 60;

  // GET, following at most five redirects. Fails with HttpError on transport failures and
  // with Cancelled when the request's cancellable is cancelled.
  Task<HttpResponse> get(HttpRequest request);

  // multipart/form-data POST: the fields in order, then the files. Never follows a redirect,
  // so the caller can read "location".
  static Task<HttpResponse> postMultipart(HttpRequest request, std::vector<FormField> fields,
                                          std::vector<FilePart> files);
  // application/x-www-form-urlencoded PUT of the fields in order; never follows a redirect.
  static Task<HttpResponse> putForm(HttpRequest request, std::vector<FormField> fields);
  // DELETE; never follows a redirect.
  static Task<HttpResponse> sendDelete(HttpRequest request);

 private:
  // Requests still in flight hold their own reference to the session.
  GObjectPtr<SoupSession> session_;
};

// Whether the Authorization header may go to `uri`: https, and the same host and port as
// `authority` ("host" or "host:port", port 443 by default).
bool mayCarryToken(const std::string& uri, const std::string& authority);

// Percent-encodes one query component: letters, digits and - . _ ~ stay, a space becomes "+",
// every other byte becomes %XX with upper-case hex digits.
std::string encodeQueryComponent(const std::string& text);

// Percent-encodes one path segment (a "/" inside becomes %2F).
std::string encodePathSegment(const std::string& text);

}  // namespace gradeloom
