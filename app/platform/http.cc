/*
 * Sends HTTP requests through libsoup as coroutines and turns each reply into an HttpResponse with
 * UTF-8 text. GET follows redirects itself on the client's shared session: every hop gets a new
 * message, has its headers chosen by applyHeaders for the address of that hop, and is sent by
 * sendOnce. POST, PUT and DELETE build one message and give it to sendUnredirected, which makes a
 * session for that request alone. Transport failures become exceptions in throwIfFailed, whereas
 * an HTTP error status is returned like any other reply.
 */
#include "app/platform/http.h"

#include <libsoup/soup.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <optional>

#include "app/platform/errors.h"
#include "app/platform/glib_await.h"
#include "app/platform/gobject_ptr.h"

namespace gradeloom {

namespace {

// In C++ an OR of enum values is an integer, hence the cast. get() parses the first address and
// each redirect with these flags, because libsoup then takes the parsed value as it is.
constexpr GUriFlags kUriFlags = static_cast<GUriFlags>(SOUP_HTTP_URI_FLAGS);

std::string toLower(std::string s) {
  // The parameter is unsigned because std::tolower is undefined for negative values, which a plain
  // char above 127 can be.
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

std::string trimRight(std::string s) {
  while (!s.empty() &&
         (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
    s.pop_back();
  return s;
}

GObjectPtr<SoupSession> newSession() {
  // A course load runs its listings side by side (up to nine membership listings, or six pages
  // of one listing, beside the other steps); libsoup's default of two connections a host would
  // queue them.
  auto session = adopt(SOUP_SESSION(g_object_new(SOUP_TYPE_SESSION, "max-conns-per-host",
                                                 HttpClient::kConnectionsPerHost, "max-conns",
                                                 2 * HttpClient::kConnectionsPerHost, nullptr)));
  // Read once, when the session is made: a later change of timeoutSeconds reaches new sessions but
  // not the one an existing HttpClient holds.
  soup_session_set_timeout(session.get(), HttpClient::timeoutSeconds);
  const char* bundle = g_getenv("SSL_CERT_FILE");
  if (bundle && *bundle) {
    // The TLS file database wants an absolute path, so a relative one is resolved against the
    // current directory.
    GCharPtr absolute(g_canonicalize_filename(bundle, nullptr));
    GErrorSlot error;
    auto database = adopt(g_tls_file_database_new(absolute.get(), error.out()));
    if (database) {
      soup_session_set_tls_database(session.get(), G_TLS_DATABASE(database.get()));
    } else {
      std::fprintf(stderr, "Cannot read the certificates in SSL_CERT_FILE (%s): %s\n",
                   absolute.get(), error.message().c_str());
    }
  }
  return session;
}

struct Authority {
  std::string host;
  int port = -1;
};

std::optional<Authority> authorityOf(const std::string& uri) {
  GUriPtr parsed(g_uri_parse(uri.c_str(), G_URI_FLAGS_ENCODED, nullptr));
  if (!parsed || !g_uri_get_host(parsed.get())) return std::nullopt;
  const char* scheme = g_uri_get_scheme(parsed.get());
  int port = g_uri_get_port(parsed.get());
  if (port == -1) port = g_ascii_strcasecmp(scheme, "https") == 0 ? 443 : 80;
  return Authority{toLower(g_uri_get_host(parsed.get())), port};
}

// An address that does not parse counts as not https.
bool isHttps(const std::string& uri) {
  GUriPtr parsed(g_uri_parse(uri.c_str(), G_URI_FLAGS_ENCODED, nullptr));
  return parsed && g_ascii_strcasecmp(g_uri_get_scheme(parsed.get()), "https") == 0;
}

// Turns the raw body into UTF-8 text following the charset of the Content-Type header.
std::string decodeBody(SoupMessageHeaders* headers, std::string_view raw) {
  GHashTable* params = nullptr;
  const char* mediaType = soup_message_headers_get_content_type(headers, &params);
  std::string charset;
  if (params) {
    // The value belongs to the table, so it is copied before the table is destroyed.
    if (auto* value = static_cast<const char*>(g_hash_table_lookup(params, "charset")))
      charset = toLower(value);
    g_hash_table_destroy(params);
  }
  if (charset.empty()) {
    // JSON is UTF-8 by definition; other text without a charset is taken as ISO-8859-1.
    std::string type = mediaType ? toLower(mediaType) : std::string();
    // The size test keeps the subtraction from wrapping below zero. "application/problem+json" has
    // 24 characters, so the comparison starts at 19 and matches.
    bool json = type == "application/json" ||
                (type.size() > 5 && type.compare(type.size() - 5, 5, "+json") == 0);
    charset = json ? "utf-8" : "iso-8859-1";
  }
  if (charset == "utf-8" || charset == "utf8") {
    // Valid text is copied unchanged. Otherwise each bad byte is replaced by U+FFFD, so a damaged
    // reply still yields valid UTF-8; a NUL byte counts as bad here too.
    if (g_utf8_validate(raw.data(), static_cast<gssize>(raw.size()), nullptr))
      return std::string(raw);
    return takeString(g_utf8_make_valid(raw.data(), static_cast<gssize>(raw.size())));
  }
  gsize written = 0;
  GErrorSlot error;
  GCharPtr converted(g_convert(raw.data(), static_cast<gssize>(raw.size()), "UTF-8",
                               charset.c_str(), nullptr, &written, error.out()));
  // An unknown charset or bytes that do not fit it end here: the body is then read as UTF-8 with
  // replacements, and the request does not fail over it.
  if (!converted) return takeString(g_utf8_make_valid(raw.data(), static_cast<gssize>(raw.size())));
  return std::string(converted.get(), written);
}

// Groups the lines by lower-case name first, so that lines differing only in case meet: "Link: a"
// and "link: b" become "link" with "a,b", in order of arrival.
HeaderMap collectHeaders(SoupMessageHeaders* headers) {
  std::map<std::string, std::vector<std::string>> lines;
  SoupMessageHeadersIter iter;
  soup_message_headers_iter_init(&iter, headers);
  const char* name = nullptr;
  const char* value = nullptr;
  while (soup_message_headers_iter_next(&iter, &name, &value))
    lines[toLower(name)].push_back(trimRight(value ? value : ""));
  HeaderMap out;
  for (auto& [key, values] : lines) {
    std::string joined;
    for (std::size_t i = 0; i < values.size(); ++i) joined += (i ? "," : "") + values[i];
    out[key] = joined;
  }
  return out;
}

// `target` must be the address this message really goes to, which after a redirect is not
// request.uri; the decision about the token depends on it. The header name is compared without
// regard to case, so "authorization" is held back as well.
void applyHeaders(SoupMessage* message, const HttpRequest& request, const std::string& target) {
  SoupMessageHeaders* out = soup_message_get_request_headers(message);
  for (const auto& [name, value] : request.headers) {
    if (g_ascii_strcasecmp(name.c_str(), "Authorization") == 0 &&
        !mayCarryToken(target, request.authorizedAuthority))
      continue;
    soup_message_headers_replace(out, name.c_str(), value.c_str());
  }
}

// Call it right after a _finish function, before its result is used. Cancellation also arrives as
// a GError and is tested first, or callers would see it as an HttpError.
void throwIfFailed(const GErrorSlot& error, const std::string& uri) {
  if (error && g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_CANCELLED)) throw Cancelled();
  if (error) throw HttpError(uri, error.message());
}

// The shift turns bytes into whole megabytes, rounded down: 5242880 >> 20 is 5.
[[noreturn]] void throwTooLarge(const std::string& uri, std::size_t limit) {
  throw BodyTooLarge("The reply is larger than " + std::to_string(limit >> 20) + " MB (" +
                     withoutQuery(uri) + ")");
}

// Reads the body as it arrives and stops as soon as it grows past `limit` bytes.
Task<std::string> readLimited(SoupMessage* message, GInputStream* stream, std::string uri,
                              std::size_t limit, GCancellable* cancellable) {
  // An announced length above the limit is refused before any of the body is read. The length may
  // be absent, so the loop below counts the bytes that really arrive as well.
  const goffset declared =
      soup_message_headers_get_content_length(soup_message_get_response_headers(message));
  if (declared > 0 && static_cast<std::size_t>(declared) > limit) throwTooLarge(uri, limit);
  std::string raw;
  for (;;) {
    auto result = co_await AsyncCall([&](GAsyncReadyCallback callback, gpointer data) {
      g_input_stream_read_bytes_async(stream, gsize{64} * 1024, G_PRIORITY_DEFAULT, cancellable,
                                      callback, data);
    });
    GErrorSlot error;
    GBytesPtr chunk(g_input_stream_read_bytes_finish(stream, result.get(), error.out()));
    throwIfFailed(error, uri);
    gsize size = 0;
    const char* data = static_cast<const char*>(g_bytes_get_data(chunk.get(), &size));
    // An empty chunk marks the end of the stream.
    if (size == 0) break;
    // Checked before appending, so `raw` never exceeds the limit. With a limit of 100000, a first
    // chunk of 65536 bytes is kept and a second of 40000 makes 105536 and throws; a body of
    // exactly 100000 passes.
    if (raw.size() + size > limit) throwTooLarge(uri, limit);
    raw.append(data, size);
  }
  co_return raw;
}

Task<HttpResponse> sendOnce(SoupSession* session, SoupMessage* message, std::string uri,
                            GCancellable* cancellable, std::size_t maxBodyBytes = 0) {
  HttpResponse response;
  if (maxBodyBytes == 0) {
    auto result = co_await AsyncCall([&](GAsyncReadyCallback callback, gpointer data) {
      soup_session_send_and_read_async(session, message, G_PRIORITY_DEFAULT, cancellable, callback,
                                       data);
    });
    GErrorSlot error;
    GBytesPtr body(soup_session_send_and_read_finish(session, result.get(), error.out()));
    throwIfFailed(error, uri);
    gsize size = 0;
    const char* data = body ? static_cast<const char*>(g_bytes_get_data(body.get(), &size)) : "";
    // Read in place: the one copy made is the text handed back.
    response.body = decodeBody(soup_message_get_response_headers(message),
                               std::string_view(data ? data : "", data ? size : 0));
  } else {
    // This call completes once the headers are in, leaving the body on the stream, which is what
    // lets readLimited stop early.
    auto result = co_await AsyncCall([&](GAsyncReadyCallback callback, gpointer data) {
      soup_session_send_async(session, message, G_PRIORITY_DEFAULT, cancellable, callback, data);
    });
    GErrorSlot error;
    auto stream = adopt(soup_session_send_finish(session, result.get(), error.out()));
    throwIfFailed(error, uri);
    std::string raw = co_await readLimited(message, stream.get(), uri, maxBodyBytes, cancellable);
    response.body = decodeBody(soup_message_get_response_headers(message), raw);
  }
  response.status = static_cast<int>(soup_message_get_status(message));
  response.headers = collectHeaders(soup_message_get_response_headers(message));
  response.uri = uri;
  co_return response;
}

// Other 3xx answers, such as 304, go back to the caller as ordinary replies.
bool isRedirect(int status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Sends a request whose redirect is the caller's to read ("location"), on a session of its own.
Task<HttpResponse> sendUnredirected(SoupMessage* message, HttpRequest request) {
  soup_message_add_flags(message, SOUP_MESSAGE_NO_REDIRECT);
  applyHeaders(message, request, request.uri);
  auto session = newSession();
  HttpResponse response =
      co_await sendOnce(session.get(), message, request.uri, request.cancellable);
  // Closes the connections of this session now that its single reply has been read.
  soup_session_abort(session.get());
  co_return response;
}

}  // namespace

std::string HttpResponse::header(const std::string& name) const {
  auto found = headers.find(name);
  return found == headers.end() ? std::string() : found->second;
}

// The header counts whole seconds, so they are scaled to microseconds. A missing date and one that
// cannot be parsed both give nothing.
std::optional<DateTime> HttpResponse::serverDate() const {
  const std::string date = header("date");
  if (date.empty()) return std::nullopt;
  GDateTimePtr parsed(soup_date_time_new_from_http_string(date.c_str()));
  if (!parsed) return std::nullopt;
  return DateTime::fromUnixMicroseconds(g_date_time_to_unix(parsed.get()) * 1000000);
}

// A 403 without that text is an ordinary refusal. The search is case-sensitive.
bool HttpResponse::throttled() const {
  return status == 429 || (status == 403 && body.find("Rate Limit Exceeded") != std::string::npos);
}

HttpClient::HttpClient() : session_(newSession()) {}
HttpClient::~HttpClient() = default;

bool mayCarryToken(const std::string& uri, const std::string& authority) {
  if (authority.empty() || !isHttps(uri)) return false;
  auto target = authorityOf(uri);
  auto allowed = authorityOf("https://" + authority + "/");
  return target && allowed && target->host == allowed->host && target->port == allowed->port;
}

Task<HttpResponse> HttpClient::get(HttpRequest request) {
  std::string current = request.uri;
  for (int redirects = 0;; ++redirects) {
    GErrorSlot parseError;
    GUriPtr parsed(g_uri_parse(current.c_str(), kUriFlags, parseError.out()));
    if (!parsed) throw HttpError(current, "Invalid address: " + parseError.message());
    auto message = adopt(soup_message_new_from_uri(SOUP_METHOD_GET, parsed.get()));
    // If libsoup followed redirects itself, the next hop would go out without passing
    // applyHeaders, and the token check would be skipped.
    soup_message_add_flags(message.get(), SOUP_MESSAGE_NO_REDIRECT);
    applyHeaders(message.get(), request, current);
    HttpResponse response = co_await sendOnce(session_.get(), message.get(), current,
                                              request.cancellable, request.maxBodyBytes);
    std::string location = response.header("location");
    // A redirect status without a location leaves nowhere to go, so it is returned as the reply.
    if (!isRedirect(response.status) || location.empty()) co_return response;
    // `redirects` counts the hops already followed. With a maximum of five, up to six requests are
    // sent, and a redirect in the sixth reply throws.
    if (redirects == kMaxRedirects) throw HttpError(current, "Too many redirects");
    GErrorSlot resolveError;
    GUriPtr next(
        g_uri_parse_relative(parsed.get(), location.c_str(), kUriFlags, resolveError.out()));
    if (!next) throw HttpError(location, "Invalid redirect address: " + resolveError.message());
    current = takeString(g_uri_to_string(next.get()));
  }
}

Task<HttpResponse> HttpClient::postMultipart(HttpRequest request, std::vector<FormField> fields,
                                             std::vector<FilePart> files) {
  GErrorSlot parseError;
  GUriPtr parsed(g_uri_parse(request.uri.c_str(), kUriFlags, parseError.out()));
  if (!parsed) throw HttpError(request.uri, "Invalid address: " + parseError.message());
  // A bare pointer with no guard: it is created after the address check can throw and freed once
  // the message is built. Code that throws must stay out of the lines between.
  SoupMultipart* multipart = soup_multipart_new(SOUP_FORM_MIME_TYPE_MULTIPART);
  for (const auto& field : fields)
    soup_multipart_append_form_string(multipart, field.name.c_str(), field.value.c_str());
  for (const auto& file : files) {
    // g_bytes_new copies the file and the multipart takes its own reference, so `bytes` may be
    // released at the end of each round.
    GBytesPtr bytes(g_bytes_new(file.bytes.data(), file.bytes.size()));
    soup_multipart_append_form_file(multipart, file.fieldName.c_str(), file.fileName.c_str(),
                                    file.contentType.c_str(), bytes.get());
  }
  auto message = adopt(soup_message_new_from_multipart(request.uri.c_str(), multipart));
  soup_multipart_free(multipart);
  if (!message) throw HttpError(request.uri, "Invalid address");
  co_return co_await sendUnredirected(message.get(), std::move(request));
}

Task<HttpResponse> HttpClient::putForm(HttpRequest request, std::vector<FormField> fields) {
  // The fields "a" = "1 2" and "b" = "x&y" become "a=1+2&b=x%26y"; encoding each part keeps its
  // own "&" and "=" apart from the separators.
  std::string encoded;
  for (const FormField& field : fields)
    encoded += (encoded.empty() ? "" : "&") + encodeQueryComponent(field.name) + "=" +
               encodeQueryComponent(field.value);
  // libsoup takes ownership of the form text and frees it with g_free, so it gets a g_strdup copy
  // and not the buffer of `encoded`.
  auto message = adopt(
      soup_message_new_from_encoded_form("PUT", request.uri.c_str(), g_strdup(encoded.c_str())));
  if (!message) throw HttpError(request.uri, "Invalid address");
  co_return co_await sendUnredirected(message.get(), std::move(request));
}

Task<HttpResponse> HttpClient::sendDelete(HttpRequest request) {
  auto message = adopt(soup_message_new("DELETE", request.uri.c_str()));
  if (!message) throw HttpError(request.uri, "Invalid address");
  co_return co_await sendUnredirected(message.get(), std::move(request));
}

std::string encodeQueryComponent(const std::string& text) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  // Works byte by byte; unsigned, so that c >> 4 stays within 0 to 15. "é" is the bytes C3 A9 and
  // becomes "%C3%A9".
  for (unsigned char c : text) {
    if (g_ascii_isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
      out += static_cast<char>(c);
    } else if (c == ' ') {
      out += '+';
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

// A space becomes "%20" here, not "+", because "+" means a space only in form encoding: "a/b c"
// gives "a%2Fb%20c".
std::string encodePathSegment(const std::string& text) {
  return takeString(g_uri_escape_string(text.c_str(), nullptr, FALSE));
}

}  // namespace gradeloom
