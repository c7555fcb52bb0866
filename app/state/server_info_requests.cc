// The Canvas REST primitives.
#include "app/platform/errors.h"
#include "app/state/link_header.h"
#include "app/state/server_info.h"

namespace gradeloom {

// Throws when either the host or the token is missing. The request methods call it before building
// anything, because the helpers below turn a missing value into an empty string instead of
// failing.
void ServerInfoNotifier::requireCredentials() const {
  if (!hostname || !token) throw NoCredentials();
}

HeaderMap ServerInfoNotifier::headers() const {
  return {{"Authorization", "Bearer " + token.value_or("")}};
}

HttpRequest ServerInfoNotifier::request(std::string uri) const {
  return HttpRequest{std::move(uri), headers(), hostname.value_or("")};
}

// A key with several values is repeated, once per value: a = {1, 2} and b = {3} give
// "?a=1&a=2&b=3". Keys and values are encoded here, but the path is inserted as given, so callers
// must encode its segments and start it with a slash.
std::string ServerInfoNotifier::buildUri(const std::string& path,
                                         const QueryParams& queryParams) const {
  std::string query;
  for (const auto& [key, values] : queryParams) {
    for (const std::string& value : values) {
      query += query.empty() ? "" : "&";
      query += encodeQueryComponent(key) + "=" + encodeQueryComponent(value);
    }
  }
  return "https://" + hostname.value_or("") + path + (query.empty() ? "" : "?" + query);
}

// Hands back the same response it was given, so a 401 is signalled and still reaches the caller as
// an ordinary status.
HttpResponse& ServerInfoNotifier::noteStatus(HttpResponse& response) {
  // Only an answer from the configured host is about the token.
  if (response.status == 401 && mayCarryToken(response.uri, hostname.value_or("")))
    tokenRefused_.emit();
  return response;
}

// Tests the host and token passed in, not the stored ones, and bypasses noteStatus, so a refusal
// here does not emit tokenRefused_. An exception from the request itself reaches the caller; it is
// not turned into false.
Task<bool> ServerInfoNotifier::credentialsAccepted(std::string host, std::string apiToken) {
  const Running running(*this);
  HttpRequest self{
      "https://" + host + "/api/v1/users/self", {{"Authorization", "Bearer " + apiToken}}, host};
  HttpResponse response = co_await client_->get(std::move(self));
  if (response.status != 200) co_return false;
  try {
    User::fromJson(requireObject(parseJson(response.body), "The user record"));
  } catch (const FormatError&) {
    co_return false;
  }
  co_return true;
}

Task<HttpResponse> ServerInfoNotifier::get(std::string path) {
  const Running running(*this);
  // Checked here as well as in getUri, since buildUri runs first and would produce an address
  // without a host.
  requireCredentials();
  co_return co_await getUri(buildUri(path));
}

Task<HttpResponse> ServerInfoNotifier::getUri(std::string uri, std::size_t maxBodyBytes) {
  const Running running(*this);
  requireCredentials();
  HttpRequest limited = request(std::move(uri));
  limited.maxBodyBytes = maxBodyBytes;
  HttpResponse response = co_await client_->get(std::move(limited));
  co_return noteStatus(response);
}

Task<PagedList> ServerInfoNotifier::getPaginated(std::string path, QueryParams queryParams,
                                                 ListingWatch watch) {
  const Running running(*this);
  requireCredentials();
  HttpRequest page = request(buildUri(path, queryParams));
  page.cancellable = watch.cancellable;
  PagedList result;
  std::size_t taken = 0;
  for (int pages = 1;; ++pages) {
    HttpResponse response = co_await client_->get(page);
    noteStatus(response);
    if (response.status != 200) {
      // Items from earlier pages stay in the result, so a caller must check for a refusal before
      // treating the list as whole.
      result.refusedStatus = response.status;
      result.refusedThrottled = response.throttled();
      co_return result;
    }
    Json elements = parseJson(response.body);
    if (!elements.is_array()) throw FormatError("A page of " + path + " is not a JSON array");
    if (elements.empty()) co_return result;
    // Counted before takePage is handed the array, so the total does not depend on what the
    // callback leaves in it.
    const std::size_t count = elements.size();
    if (watch.takePage) {
      watch.takePage(elements);
      taken += count;
    } else {
      for (Json& element : elements) result.items.push_back(std::move(element));
    }
    // Only one of the two addends is ever nonzero. Pages of 100, 100 and 30 elements report 100,
    // 200 and 230 either way.
    if (watch.onPage)
      watch.onPage(pages, lastPageNumber(response.header("link")), taken + result.items.size());
    std::string next = nextPageUri(response.header("link"), page.uri);
    // An unchanged query means there is no further page; without this stop the same page would be
    // requested again.
    if (queryOf(next) == queryOf(page.uri)) co_return result;
    page.uri = std::move(next);
  }
}

// Takes a full address, unlike get, which takes a path.
Task<HttpResponse> ServerInfoNotifier::postMultipart(std::vector<FormField> fields, std::string uri,
                                                     std::vector<FilePart> files) {
  const Running running(*this);
  requireCredentials();
  HttpResponse response = co_await HttpClient::postMultipart(request(std::move(uri)),
                                                             std::move(fields), std::move(files));
  co_return noteStatus(response);
}

}  // namespace gradeloom
