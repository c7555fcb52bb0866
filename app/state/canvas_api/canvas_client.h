// Canvas's REST API as this program uses it: requests with the token, listings followed page by
// page, and the token rule (a 401 from the configured host is told to whoever listens).
#pragma once

#include <sigc++/sigc++.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/platform/http.h"
#include "app/platform/json.h"
#include "app/platform/task.h"
#include "app/state/canvas_api/canvas_errors.h"
#include "app/state/canvas_api/ids.h"
#include "app/state/canvas_api/request_pace.h"
#include "app/state/canvas_api/user.h"

namespace gradeloom {

// Query parameters in order; a key with several values is sent once per value.
using QueryParams = std::vector<std::pair<std::string, std::vector<std::string>>>;

// Why the server ended a listing early.
struct ListingRefusal {
  int status = 0;
  // Canvas's throttling rather than missing rights.
  bool throttled = false;
  std::optional<unsigned> retryAfterSeconds;
};

// The reply's "Retry-After" in seconds, when it has one in that form.
std::optional<unsigned> retryAfterSeconds(const HttpResponse& response);
// Fails with RequestRefused unless the reply's status is 2xx.
void requireSuccess(const HttpResponse& response);

// What a paginated listing collected: every page's elements in page order. A page answered
// with a status other than 200 ends the listing; `refused` then says why.
struct PagedList {
  Json items = Json::array();
  std::optional<ListingRefusal> refused;
  // When the server answered the first page, by its clock (nothing when it did not say).
  std::optional<DateTime> serverDate;
  bool complete() const { return !refused; }
  [[noreturn]] void throwRefused(const std::string& path) const {
    ListingRefused error(path, refused->status, refused->throttled);
    error.retryAfterSeconds = refused->retryAfterSeconds;
    throw error;
  }
};

// What a caller that waits for a listing may give it: a cancellable that abandons the listing
// (it then fails with Cancelled), and a slot told after each page how far it has come.
struct ListingWatch {
  GCancellable* cancellable = nullptr;
  // Pages read, the last page's number when the Link header names it, elements so far.
  std::function<void(int page, std::optional<int> lastPage, std::size_t items)> onPage;
  // When set, takes each page's elements as the page arrives (they are then not collected
  // in the result), so that a long listing is never held whole as JSON.
  std::function<void(Json& elements)> takePage;
  // A page answered "throttled" is waited out and asked again (see RequestPace) rather than
  // ending the listing.
  bool waitOutThrottling = false;
};

// "/api/v1/courses/" + the id as one encoded path segment + `rest`.
std::string coursePath(const CourseId& courseId, const std::string& rest);

// Whether a 401 answer refuses the token itself, rather than a right its user lacks.
bool refusesToken(const HttpResponse& response);

class CanvasClient {
 public:
  // Where and as whom to ask: the owner's settings, read at every request, so that a change
  // applies from the next request on.
  // `scheduler`: the timers of the waits after a throttled answer.
  CanvasClient(const std::optional<std::string>& hostname, const std::optional<std::string>& token,
               Scheduler* const& scheduler)
      : hostname_(hostname), token_(token), scheduler_(scheduler) {}
  CanvasClient(const CanvasClient&) = delete;
  CanvasClient& operator=(const CanvasClient&) = delete;

  // The shared connection pool of every GET.
  HttpClient& http() { return http_; }
  HeaderMap headers() const;
  // "https://" + hostname + path + query.
  std::string buildUri(const std::string& path, const QueryParams& queryParams = {}) const;

  // Each fails with NoCredentials while the host name or token is absent.
  Task<HttpResponse> get(std::string path);
  // `maxBodyBytes`: refuse a longer reply (BodyTooLarge) without reading it whole.
  Task<HttpResponse> getUri(std::string uri, std::size_t maxBodyBytes = 0);
  Task<PagedList> getPaginated(std::string path, QueryParams queryParams = {},
                               ListingWatch watch = {});
  // A listing of numbered pages that does not name its last page ("per_page" = `perPage` is
  // added): `inFlight` pages are asked at a time, and the listing ends at the first page that is
  // refused or empty, or short with no next page. Filed in page order as by getPaginated.
  Task<PagedList> getNumberedPages(std::string path, QueryParams queryParams, int perPage,
                                   ListingWatch watch, std::size_t inFlight);
  // A form PUT to a path on the Canvas host (a file's settings).
  Task<HttpResponse> putForm(std::string path, std::vector<FormField> fields);
  Task<HttpResponse> deleteAt(std::string path);
  Task<HttpResponse> postMultipart(std::vector<FormField> fields, std::string uri,
                                   std::vector<FilePart> files = {});

  // Whether Canvas at `host` accepts `apiToken` (its user record answers), without using or
  // changing the held settings.
  Task<bool> credentialsAccepted(std::string host, std::string apiToken);
  // The user whom Canvas at `host` signs in with `apiToken`; nothing when it refuses or its
  // reply names nobody.
  Task<std::optional<User>> userAt(std::string host, std::string apiToken);

  // Told whenever Canvas answers a request made with the held token with 401: the token has
  // expired or was revoked.
  sigc::connection onTokenRefused(const sigc::slot<void()>& slot) {
    return tokenRefused_.connect(slot);
  }

 private:
  // Numbered pages of one listing fetched side by side; a listing that names more pages than
  // this is followed one page at a time.
  static constexpr std::size_t kPagesInFlight = 6;
  static constexpr int kMaxNumberedPages = 10000;

  void requireCredentials() const;
  HttpRequest request(std::string uri) const;
  // Tells of a 401 answer and reads how much of the rate limit is left; returns the response.
  HttpResponse& noteStatus(HttpResponse& response);
  Task<void> fetchInto(HttpRequest request, HttpResponse* out, bool waitOutThrottling);
  struct NumberedWalk;
  // Asks for the walk's next page until its end is known; several run side by side.
  Task<void> walkNumberedPages(std::shared_ptr<NumberedWalk> walk);
  // A GET in its turn (see RequestPace); with `waitOutThrottling`, a throttled answer is
  // waited out and asked again.
  Task<HttpResponse> pacedGet(HttpRequest request, bool waitOutThrottling = false);

  const std::optional<std::string>& hostname_;
  const std::optional<std::string>& token_;
  Scheduler* const& scheduler_;
  RequestPace pace_;
  HttpClient http_;
  sigc::signal<void()> tokenRefused_;
};

}  // namespace gradeloom
