/*
 * Sends the program's requests to Canvas with the user's token and turns paged listings into one
 * result. Reads wait for a turn from pace_, and answers made with the configured credentials pass
 * through noteStatus(), which reports a refused token and feeds the rate limit back to the pace.
 * Listings come in two ways: getPaginated() follows the links Canvas sends, while
 * getNumberedPages() lets several walkers ask for page numbers ahead of the answers. Both hand
 * pages to a PageFiler strictly in page order, whatever order the replies arrive in.
 */
#include "app/state/canvas_api/canvas_client.h"

#include <algorithm>
#include <limits>
#include <map>

#include "app/platform/errors.h"
#include "app/platform/parallel.h"
#include "app/state/canvas_api/link_header.h"
#include "app/state/canvas_api/user.h"

namespace gradeloom {

namespace {

// Whether a reply's body is the empty JSON array (the listing ends there, whatever its links).
bool emptyArray(const std::string& body) {
  // Looks at the first two characters that are not white space, without parsing the page: "[ ]" is
  // empty, "[{" is not.
  const std::size_t open = body.find_first_not_of(" \t\r\n");
  if (open == std::string::npos || body[open] != '[') return false;
  const std::size_t close = body.find_first_not_of(" \t\r\n", open + 1);
  return close != std::string::npos && body[close] == ']';
}

// Runs `work` as a job among asynchronous ones.
Task<void> runNow(std::function<void()> work) {
  // An exception thrown here becomes the job's own, so inParallel reports it in that job's place
  // instead of losing the job beside it.
  work();
  co_return;
}

// Files a listing's pages, in order, into its result or its watch's reader.
class PageFiler {
 public:
  // Keeps references only: the result, the watch and the path must outlive the filer, as locals
  // and parameters of the listing coroutine do.
  PageFiler(PagedList& result, const ListingWatch& watch, const std::string& path)
      : result_(result), watch_(watch), path_(path) {}

  // The page's elements; fails when the body is not a JSON array.
  Json elementsOf(const HttpResponse& response) const {
    Json elements = parseJson(response.body);
    if (!elements.is_array()) throw FormatError("A page of " + path_ + " is not a JSON array");
    return elements;
  }
  // False when the listing ends with this page.
  bool file(HttpResponse& response, int number, std::optional<int> lastPage) {
    if (!fileAnswer(response, number)) return false;
    Json elements = elementsOf(response);
    return fileElements(elements, number, lastPage);
  }
  // Notes the answer's date and refusal; false when it refuses the page.
  bool fileAnswer(const HttpResponse& response, int number) {
    // The date is the first page's, so it tells when the listing began rather than when its last
    // page came.
    if (number == 1) result_.serverDate = response.serverDate();
    if (response.status == 200) return true;
    result_.refused =
        ListingRefusal{response.status, response.throttled(), retryAfterSeconds(response)};
    return false;
  }
  bool fileElements(Json& elements, int number, std::optional<int> lastPage) {
    if (elements.empty()) return false;
    // Counted before takePage, which gets the elements by reference and may move them away.
    const std::size_t count = elements.size();
    if (watch_.takePage) {
      watch_.takePage(elements);
      taken_ += count;
    } else {
      for (Json& element : elements) result_.items.push_back(std::move(element));
    }
    // The running total works in both modes: a reader leaves `items` empty, and without a reader
    // taken_ stays 0.
    if (watch_.onPage) watch_.onPage(number, lastPage, taken_ + result_.items.size());
    return true;
  }

 private:
  PagedList& result_;
  const ListingWatch& watch_;
  const std::string& path_;
  std::size_t taken_ = 0;
};

}  // namespace

// `rest` is appended as it is, so callers encode whatever they put in it.
std::string coursePath(const CourseId& courseId, const std::string& rest) {
  return "/api/v1/courses/" + encodePathSegment(courseId.text()) + rest;
}

void CanvasClient::requireCredentials() const {
  if (!hostname_ || !token_) throw NoCredentials();
}

HeaderMap CanvasClient::headers() const {
  return {{"Authorization", "Bearer " + token_.value_or("")}};
}

HttpRequest CanvasClient::request(std::string uri) const {
  return HttpRequest{std::move(uri), headers(), hostname_.value_or("")};
}

std::string CanvasClient::buildUri(const std::string& path, const QueryParams& queryParams) const {
  std::string query;
  // A key with several values is repeated, so {"k", {"a", "b"}} gives "k=a&k=b"; a key without
  // values leaves no trace. The path must come already encoded.
  for (const auto& [key, values] : queryParams) {
    for (const std::string& value : values) {
      query += query.empty() ? "" : "&";
      query += encodeQueryComponent(key) + "=" + encodeQueryComponent(value);
    }
  }
  return "https://" + hostname_.value_or("") + path + (query.empty() ? "" : "?" + query);
}

bool refusesToken(const HttpResponse& response) {
  if (response.status != 401) return false;
  // Canvas answers a missing right with 401 too, marked "unauthorized" in its body.
  try {
    const Json body = parseJson(response.body);
    return !(body.is_object() && member(body, "status") == "unauthorized");
  } catch (const std::exception&) {
    // A 401 whose body is not JSON carries no such mark, so it counts as a refused token.
    return true;
  }
}

// Returns the same response, so that callers can note and hand it on in one step.
HttpResponse& CanvasClient::noteStatus(HttpResponse& response) {
  // Only an answer from the configured host is about the token, and about its rate limit.
  if (!mayCarryToken(response.uri, hostname_.value_or(""))) return response;
  if (refusesToken(response)) tokenRefused_.emit();
  pace_.note(response.header("x-rate-limit-remaining"));
  return response;
}

// Sends a request in its turn and, if asked to, repeats it while Canvas throttles it. The first
// sending is not a retry, so at most kThrottledRetries + 1 requests go out; the last throttled
// answer is then returned as it is, not thrown. Without a scheduler there is nothing to wait with,
// and the first answer is final.
Task<HttpResponse> CanvasClient::pacedGet(HttpRequest request, bool waitOutThrottling) {
  for (unsigned throttled = 1;; ++throttled) {
    HttpResponse response;
    {
      // The flight ends with this block, before any pause, so that a waiting request does not keep
      // its turn from others.
      const RequestPace::Flight flight = co_await pace_.turn();
      response = co_await http_.get(request);
    }
    noteStatus(response);
    if (!waitOutThrottling || !response.throttled() || throttled > RequestPace::kThrottledRetries ||
        !scheduler_)
      co_return response;
    Pause pause{
        *scheduler_, RequestPace::throttledDelayMs(throttled, retryAfterSeconds(response)), {}};
    co_await pause;
  }
}

Task<bool> CanvasClient::credentialsAccepted(std::string host, std::string apiToken) {
  std::optional<User> user = co_await userAt(std::move(host), std::move(apiToken));
  co_return user.has_value();
}

// Asks with the host and token given, not the configured ones, and goes past pace_ and
// noteStatus(): trying out a token must not report the current one as refused. Any status but 200,
// or a record that cannot be read, gives nothing; a failure to connect is thrown to the caller.
Task<std::optional<User>> CanvasClient::userAt(std::string host, std::string apiToken) {
  HttpRequest self{
      "https://" + host + "/api/v1/users/self", {{"Authorization", "Bearer " + apiToken}}, host};
  HttpResponse response = co_await http_.get(std::move(self));
  if (response.status != 200) co_return std::nullopt;
  try {
    co_return User::fromJson(requireObject(parseJson(response.body), "The user record"));
  } catch (const FormatError&) {
    co_return std::nullopt;
  }
}

Task<HttpResponse> CanvasClient::get(std::string path) {
  requireCredentials();
  co_return co_await getUri(buildUri(path));
}

// Takes a whole address rather than a path. A throttled answer is returned at once, since nothing
// is repeated here.
Task<HttpResponse> CanvasClient::getUri(std::string uri, std::size_t maxBodyBytes) {
  requireCredentials();
  HttpRequest limited = request(std::move(uri));
  limited.maxBodyBytes = maxBodyBytes;
  HttpResponse response;
  {
    const RequestPace::Flight flight = co_await pace_.turn();
    response = co_await http_.get(std::move(limited));
  }
  co_return noteStatus(response);
}

// Fetches the first page, then chooses: numbered pages are fetched side by side, others one ahead
// of the page being filed. A refused page does not throw: it ends the listing, with the pages
// before it kept and `refused` set.
Task<PagedList> CanvasClient::getPaginated(std::string path, QueryParams queryParams,
                                           ListingWatch watch) {
  requireCredentials();
  HttpRequest page = request(buildUri(path, queryParams));
  page.cancellable = watch.cancellable;
  PagedList result;
  PageFiler filer(result, watch, path);
  auto file = [&](HttpResponse& response, int number, std::optional<int> lastPage) {
    return filer.file(response, number, lastPage);
  };
  HttpResponse response = co_await pacedGet(page, watch.waitOutThrottling);
  for (int pages = 1;; ++pages) {
    const std::optional<int> lastPage = lastPageNumber(response.header("link"));
    std::string next = nextPageUri(response.header("link"), page.uri);
    // nextPageUri gives the page's own address when there is no further link, so an unchanged
    // query means the end; this also stops a page that links to itself from looping forever.
    const bool more =
        response.status == 200 && !emptyArray(response.body) && queryOf(next) != queryOf(page.uri);
    // Numbered pages whose last is named are fetched side by side and filed in page order;
    // bookmark pages can only be followed one by one.
    const bool numbered = more && pages == 1 && lastPage && *lastPage > 2 &&
                          *lastPage <= kMaxNumberedPages && !withPageNumber(next, 2).empty();
    // The first page is filed here in both cases: as the last one, or before the numbered pages
    // that follow it.
    if (!more || numbered) {
      if (!file(response, pages, lastPage) || !more) co_return result;
      // With a last page of 5, four replies are fetched: replies[0] holds page 2 and replies[3]
      // page 5.
      const int count = *lastPage - 1;
      // Sized once and never resized, because each job writes through a pointer to its element.
      std::vector<HttpResponse> replies(static_cast<std::size_t>(count));
      std::vector<Job> jobs;
      for (int i = 0; i < count; ++i) {
        HttpRequest numberedPage = page;
        numberedPage.uri = withPageNumber(next, i + 2);
        jobs.push_back(
            [this, numberedPage, out = &replies[static_cast<std::size_t>(i)],
             wait = watch.waitOutThrottling] { return fetchInto(numberedPage, out, wait); });
      }
      std::vector<std::exception_ptr> failed = co_await inParallel(std::move(jobs), kPagesInFlight);
      // Failures are met in page order: if page 3 ends the listing, a failure of page 4 is never
      // looked at.
      for (int i = 0; i < count; ++i) {
        if (failed[static_cast<std::size_t>(i)])
          std::rethrow_exception(failed[static_cast<std::size_t>(i)]);
        if (!file(replies[static_cast<std::size_t>(i)], i + 2, lastPage)) co_return result;
      }
      co_return result;
    }
    // The next bookmark page is asked for while this one is filed, so that reading a page
    // never holds up the listing.
    HttpRequest following = page;
    following.uri = std::move(next);
    HttpResponse followingReply;
    bool goesOn = false;
    std::vector<Job> both;
    both.push_back([this, following, out = &followingReply, wait = watch.waitOutThrottling] {
      return fetchInto(following, out, wait);
    });
    // The references to `response`, `pages` and `goesOn` hold because both jobs finish before this
    // coroutine goes on.
    both.push_back([&] { return runNow([&] { goesOn = file(response, pages, lastPage); }); });
    std::vector<std::exception_ptr> failed = co_await inParallel(std::move(both), 2);
    // The order matters: a filing error comes first, then the listing's end, and only a listing
    // that goes on cares whether the next page failed to arrive.
    if (failed[1]) std::rethrow_exception(failed[1]);
    if (!goesOn) co_return result;
    if (failed[0]) std::rethrow_exception(failed[0]);
    response = std::move(followingReply);
    page.uri = following.uri;
  }
}

// The pages of one numbered walk: which to ask next, where the listing ends once a page has
// said so, and the pages that came before those ahead of them were filed.
struct CanvasClient::NumberedWalk {
  HttpRequest firstPage;
  int perPage = 0;
  bool waitOutThrottling = false;
  int next = 1;
  // No end is known at first; answers only ever lower this, which is what stops the walkers.
  int end = std::numeric_limits<int>::max();
  int filed = 0;
  std::map<int, Json> arrived;
  std::map<int, HttpResponse> refusals;
  std::map<int, std::exception_ptr> failed;
  PageFiler* filer = nullptr;

  // Takes page `number`'s answer and files every page now in order.
  void take(int number, HttpResponse& response) {
    if (number > end) return;
    if (response.status != 200) {
      // Filed as the listing's refusal when its turn comes.
      refusals.emplace(number, std::move(response));
      // No page after a refusal is wanted, but earlier ones still under way are filed before it.
      end = number;
    } else {
      if (number == 1) filer->fileAnswer(response, number);
      Json elements = filer->elementsOf(response);
      // A short page alone proves nothing, as the server may cap the page size: asked for 100, 50
      // elements with a next link go on, while 50 without one are the last.
      const bool last = elements.empty() ||
                        (static_cast<int>(elements.size()) < perPage &&
                         nextPageUri(response.header("link"), firstPage.uri) == firstPage.uri);
      if (last) end = std::min(end, number);
      arrived.emplace(number, std::move(elements));
    }
    fileInOrder();
  }
  void fail(int number, std::exception_ptr error) {
    if (number > end) return;
    failed.emplace(number, error);
    end = number;
  }
  void fileInOrder() {
    // If page 3 arrives before page 2, it waits in `arrived`; once page 2 comes, this loop files
    // both and drops their elements.
    while (filed < end) {
      const int number = filed + 1;
      if (auto refusal = refusals.find(number); refusal != refusals.end()) {
        filer->fileAnswer(refusal->second, number);
        filed = end = number;
        return;
      }
      auto page = arrived.find(number);
      if (page == arrived.end()) return;
      const bool goesOn = filer->fileElements(page->second, number, std::nullopt);
      arrived.erase(page);
      filed = number;
      if (!goesOn) end = number;
    }
  }
};

// Lists by page number without knowing how many pages there are. The walkers share one
// NumberedWalk, each taking the next number as soon as it is free, so a listing of 2 pages may
// also be asked for pages 3 and 4.
Task<PagedList> CanvasClient::getNumberedPages(std::string path, QueryParams queryParams,
                                               int perPage, ListingWatch watch,
                                               std::size_t inFlight) {
  requireCredentials();
  queryParams.push_back({"per_page", {std::to_string(perPage)}});
  // Put in the first address so that withPageNumber can exchange the number for each later page.
  queryParams.push_back({"page", {"1"}});
  PagedList result;
  PageFiler filer(result, watch, path);
  auto walk = std::make_shared<NumberedWalk>();
  walk->firstPage = request(buildUri(path, queryParams));
  walk->firstPage.cancellable = watch.cancellable;
  walk->perPage = perPage;
  walk->waitOutThrottling = watch.waitOutThrottling;
  // Points to a local of this coroutine, which is sound because all walkers are awaited below
  // before it returns.
  walk->filer = &filer;
  // Zero in flight would start no walker and give an empty listing as if it were complete.
  const std::size_t walkerCount = std::max<std::size_t>(inFlight, 1);
  std::vector<Job> walkers;
  for (std::size_t i = 0; i < walkerCount; ++i)
    walkers.push_back([this, walk] { return walkNumberedPages(walk); });
  std::vector<std::exception_ptr> failed = co_await inParallel(std::move(walkers), walkerCount);
  for (const std::exception_ptr& error : failed)
    if (error) std::rethrow_exception(error);
  walk->filer = nullptr;
  // A page that could not be fetched ends the listing as a failure, as in getPaginated.
  if (auto error = walk->failed.find(walk->filed + 1); error != walk->failed.end())
    std::rethrow_exception(error->second);
  co_return result;
}

Task<void> CanvasClient::walkNumberedPages(std::shared_ptr<NumberedWalk> walk) {
  while (walk->next <= walk->end) {
    // Nothing suspends between the test and this step, so no two walkers get the same number.
    const int number = walk->next++;
    HttpRequest page = walk->firstPage;
    page.uri = withPageNumber(walk->firstPage.uri, number);
    HttpResponse response;
    std::exception_ptr failure;
    // A failure (cancelling included) of a page past the listing's end changes nothing.
    try {
      response = co_await pacedGet(std::move(page), walk->waitOutThrottling);
    } catch (...) {
      failure = std::current_exception();
    }
    if (!failure) {
      try {
        // Throws too when the body is not a JSON array, which is then recorded as a failure of
        // this page.
        walk->take(number, response);
      } catch (...) {
        failure = std::current_exception();
      }
    }
    if (failure) walk->fail(number, failure);
  }
}

Task<void> CanvasClient::fetchInto(HttpRequest request, HttpResponse* out, bool waitOutThrottling) {
  *out = co_await pacedGet(std::move(request), waitOutThrottling);
}

// Like the other writes below, it takes no turn from pace_ and is not repeated when throttled; the
// caller judges the status, for instance with requireSuccess().
Task<HttpResponse> CanvasClient::putForm(std::string path, std::vector<FormField> fields) {
  requireCredentials();
  HttpResponse response = co_await HttpClient::putForm(request(buildUri(path)), std::move(fields));
  co_return noteStatus(response);
}

Task<HttpResponse> CanvasClient::deleteAt(std::string path) {
  requireCredentials();
  HttpResponse response = co_await HttpClient::sendDelete(request(buildUri(path)));
  co_return noteStatus(response);
}

Task<HttpResponse> CanvasClient::postMultipart(std::vector<FormField> fields, std::string uri,
                                               std::vector<FilePart> files) {
  requireCredentials();
  HttpResponse response = co_await HttpClient::postMultipart(request(std::move(uri)),
                                                             std::move(fields), std::move(files));
  co_return noteStatus(response);
}

std::optional<unsigned> retryAfterSeconds(const HttpResponse& response) {
  const std::string text = response.header("retry-after");
  // Only plain seconds are read: "120" gives 120, while the date form of the header gives nothing.
  // Nine digits at most keep the value within 32 bits, so the conversion cannot overflow.
  if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos)
    return std::nullopt;
  return static_cast<unsigned>(std::stoul(text));
}

// Any status outside 200 to 299 throws, carrying whether it was throttling and how long to wait,
// so a caller can tell "later" from "no".
void requireSuccess(const HttpResponse& response) {
  if (response.status >= 200 && response.status <= 299) return;
  RequestRefused error(response.uri, response.status, response.throttled());
  error.retryAfterSeconds = retryAfterSeconds(response);
  throw error;
}

}  // namespace gradeloom
