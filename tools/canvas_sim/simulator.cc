/*
 * Serves a Canvas-like API over TLS on the loopback address, answering from one JSON data set,
 * with a second server playing the host that takes and hands out file contents. A request is
 * recorded, charged to the rate limit, matched against the faults and perhaps delayed, then
 * dispatched to a handler whose reply gets its rate headers and is sent. Listings share one pager
 * that cuts pages from stored tables, chosen rows or elements made on demand. The Simulator
 * methods change the same tables between requests. Nothing is locked: handlers and timers run from
 * the GLib main loop, and changes belong on that thread.
 */
#include "tools/canvas_sim/simulator.h"

#include <gio/gio.h>
#include <glib/gstdio.h>
#include <libsoup/soup.h>

#include <algorithm>
#include <cctype>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <unordered_map>

#include "tools/canvas_sim/tls_certificate.h"

namespace canvas_sim {

namespace {

const char* kInvalidToken = R"({"errors":[{"message":"Invalid access token."}]})";
const char* kNotFound = R"({"errors":[{"message":"The specified resource does not exist."}]})";
// Canvas's answer to a request the user has no right to make (the token itself is good).
const char* kNotAuthorized =
    R"({"status":"unauthorized","errors":[{"message":"user not authorized to perform that action"}]})";

std::string lower(std::string s) {
  // The cast to unsigned char matters because tolower is undefined for negative values, which the
  // bytes of non-ASCII text can be.
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

// Empty pieces are dropped, so leading, trailing and doubled slashes make no difference:
// "/api/v1//files/" gives api, v1, files.
std::vector<std::string> segments(const std::string& path) {
  std::vector<std::string> out;
  std::string current;
  for (char c : path) {
    if (c == '/') {
      if (!current.empty()) out.push_back(current);
      current.clear();
    } else {
      current += c;
    }
  }
  if (!current.empty()) out.push_back(current);
  return out;
}

// Query pairs in order, decoded.
std::vector<std::pair<std::string, std::string>> queryPairs(const std::string& query) {
  std::vector<std::pair<std::string, std::string>> out;
  if (query.empty()) return out;
  // Splits on & before decoding, so an encoded %26 stays part of its value.
  gchar** parts = g_strsplit(query.c_str(), "&", -1);
  for (gchar** p = parts; *p; ++p) {
    std::string piece = *p;
    auto eq = piece.find('=');
    // A piece without = becomes a key with an empty value, because substr with npos takes the
    // whole piece.
    std::string key = piece.substr(0, eq);
    std::string value = eq == std::string::npos ? "" : piece.substr(eq + 1);
    // Must come before the percent-decoding, which turns %2B into a real plus: "a+b%2Bc" becomes
    // "a b+c". In the other order both would end as spaces.
    std::replace(value.begin(), value.end(), '+', ' ');
    gchar* k = g_uri_unescape_string(key.c_str(), nullptr);
    gchar* v = g_uri_unescape_string(value.c_str(), nullptr);
    // g_uri_unescape_string returns null for a malformed escape; the text is then kept undecoded.
    out.emplace_back(k ? k : key, v ? v : value);
    g_free(k);
    g_free(v);
  }
  g_strfreev(parts);
  return out;
}

// Gives the first value under the key. A missing key and an empty value both come back as "", so
// callers cannot tell them apart.
std::string queryValue(const std::string& query, const std::string& key) {
  for (auto& [k, v] : queryPairs(query))
    if (k == key) return v;
  return {};
}

std::string utcNow() {
  std::time_t now = std::time(nullptr);
  char buffer[32];
  std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%SZ", std::gmtime(&now));
  return buffer;
}

// A random UUID without its four hyphens: 32 hexadecimal digits, which can stand in a URL without
// escaping.
std::string randomToken() {
  gchar* uuid = g_uuid_string_random();
  std::string out = uuid;
  g_free(uuid);
  out.erase(std::remove(out.begin(), out.end(), '-'), out.end());
  return out;
}

Reply jsonReply(const Json& value, int status = 200) {
  Reply reply;
  reply.status = status;
  reply.body = value.dump();
  return reply;
}

Reply errorReply(int status, const std::string& body) {
  Reply reply;
  reply.status = status;
  reply.body = body;
  return reply;
}

}  // namespace

// Header names were lowered when the request was recorded, so `lowerName` must be lower case too.
// A missing header gives "".
std::string RecordedRequest::header(const std::string& lowerName) const {
  auto found = headers.find(lowerName);
  return found == headers.end() ? std::string() : found->second;
}

// The body is the same text whatever status is asked for. For 403 and 429, finish() also adds a
// header saying that nothing remains of the rate limit.
Fault Fault::throttle(std::string pathPrefix, int status) {
  Fault f;
  f.pathPrefix = std::move(pathPrefix);
  f.status = status;
  f.body = "403 Forbidden (Rate Limit Exceeded)\n";
  f.contentType = "text/plain; charset=utf-8";
  return f;
}

Fault Fault::unauthorized(std::string pathPrefix) {
  Fault f;
  f.pathPrefix = std::move(pathPrefix);
  f.status = 401;
  f.body = kNotAuthorized;
  return f;
}

// No status is needed, since finish() looks at dropConnection before anything else.
Fault Fault::drop(std::string pathPrefix) {
  Fault f;
  f.pathPrefix = std::move(pathPrefix);
  f.dropConnection = true;
  return f;
}

// Sets no status or body: finish() gives the ordinary reply for a fault whose status is 0, so this
// one slows a request without changing its answer.
Fault Fault::delay(std::string pathPrefix, unsigned ms) {
  Fault f;
  f.pathPrefix = std::move(pathPrefix);
  f.delayMs = ms;
  return f;
}

struct Simulator::Impl {
  Simulator& owner;
  SoupServer* api = nullptr;
  SoupServer* upload = nullptr;
  int apiPort = 0;
  int uploadPort = 0;
  std::string certificateFile;
  // An entry is made in the first step of an upload and removed when the file arrives, so each
  // token works once. It also holds the target folder.
  std::map<std::string, Json> pendingUploads;   // upload token -> {course, name, content_type}
  std::map<guint, SoupServerMessage*> delayed;  // timeout source -> paused message
  // The fixed seed makes the sequence of jitter values the same in every run.
  GRand* random = g_rand_new_with_seed(20261215);

  // Stores the reference and touches nothing in it, because the Simulator is still being
  // constructed at this point. The servers are opened later, by start().
  explicit Impl(Simulator& o) : owner(o) {}

  ~Impl() {
    // Delayed answers still waiting would fire into a destroyed simulator.
    for (auto& [source, message] : delayed) {
      // Removing the source runs its destroy function, which deletes the Delayed record. The
      // message reference taken in answerLater() is dropped separately on the next line.
      g_source_remove(source);
      g_object_unref(message);
    }
    for (SoupServer* server : {api, upload}) {
      if (server) {
        soup_server_disconnect(server);
        g_object_unref(server);
      }
    }
    g_rand_free(random);
    if (!certificateFile.empty()) g_unlink(certificateFile.c_str());
  }

  SoupServer* listen(GTlsCertificate* certificate, int& port) {
    SoupServer* server =
        soup_server_new("tls-certificate", certificate, "server-header", "canvas-sim", nullptr);
    // A null path makes this the handler for every path. `this` is passed as user data and comes
    // back in onRequest().
    soup_server_add_handler(server, nullptr, &Impl::onRequest, this, nullptr);
    GInetAddress* loopback = g_inet_address_new_loopback(G_SOCKET_FAMILY_IPV4);
    // Port 0 lets the system choose a free port, so several simulators can run side by side.
    GSocketAddress* address = g_inet_socket_address_new(loopback, 0);
    GError* error = nullptr;
    if (!soup_server_listen(server, address, SOUP_SERVER_LISTEN_HTTPS, &error)) {
      std::string message = error->message;
      g_error_free(error);
      throw std::runtime_error("canvas-sim cannot listen: " + message);
    }
    g_object_unref(address);
    g_object_unref(loopback);
    // The chosen port is known only after listening, so it is read back from the server's address.
    GSList* uris = soup_server_get_uris(server);
    port = g_uri_get_port(static_cast<GUri*>(uris->data));
    g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
    return server;
  }

  void start() {
    SelfSignedCertificate pems = makeSelfSignedCertificate();
    GError* error = nullptr;
    // GLib reads the certificate and its key from one PEM text, so the two are joined. Both
    // servers use the resulting certificate.
    std::string both = pems.certificatePem + pems.privateKeyPem;
    GTlsCertificate* certificate = g_tls_certificate_new_from_pem(both.c_str(), -1, &error);
    if (!certificate) {
      std::string message = error->message;
      g_error_free(error);
      throw std::runtime_error("canvas-sim certificate: " + message);
    }
    gchar* path = nullptr;
    int fd = g_file_open_tmp("canvas-sim-XXXXXX.pem", &path, nullptr);
    if (fd < 0) throw std::runtime_error("canvas-sim cannot write its certificate");
    // Only the name of the temporary file is wanted; g_file_set_contents writes it by path.
    close(fd);
    certificateFile = path;
    g_free(path);
    // Writes the certificate without the private key. Clients load this file to accept the
    // servers, and the destructor deletes it.
    g_file_set_contents(certificateFile.c_str(), pems.certificatePem.c_str(), -1, nullptr);
    api = listen(certificate, apiPort);
    upload = listen(certificate, uploadPort);
    g_object_unref(certificate);
  }

  // Has no real port until start() has run, so addresses must not be built before then.
  std::string base() const { return "https://127.0.0.1:" + std::to_string(apiPort); }
  std::string uploadBase() const { return "https://127.0.0.1:" + std::to_string(uploadPort); }

  static RecordedRequest record(SoupServerMessage* msg) {
    RecordedRequest r;
    r.method = soup_server_message_get_method(msg);
    GUri* uri = soup_server_message_get_uri(msg);
    r.port = g_uri_get_port(uri);
    r.path = g_uri_get_path(uri);
    // GUri gives null when the address has no query; the record keeps "" instead.
    r.query = g_uri_get_query(uri) ? g_uri_get_query(uri) : "";
    SoupMessageHeaders* headers = soup_server_message_get_request_headers(msg);
    SoupMessageHeadersIter iter;
    soup_message_headers_iter_init(&iter, headers);
    const char* name;
    const char* value;
    while (soup_message_headers_iter_next(&iter, &name, &value)) {
      std::string key = lower(name);
      // A header sent more than once is joined with commas, in the order received.
      r.headers[key] = r.headers.count(key) ? r.headers[key] + "," + value : value;
    }
    GBytes* body = soup_message_body_flatten(soup_server_message_get_request_body(msg));
    // Compares the beginning only, because a boundary parameter follows the type.
    if (r.header("content-type").rfind("multipart/form-data", 0) == 0) {
      SoupMultipart* multipart = soup_multipart_new_from_message(headers, body);
      // `multipart` is null when the body cannot be parsed; the loop then does not run and the
      // form stays empty.
      for (int i = 0; multipart && i < soup_multipart_get_length(multipart); ++i) {
        SoupMessageHeaders* partHeaders;
        GBytes* partBody;
        if (!soup_multipart_get_part(multipart, i, &partHeaders, &partBody)) continue;
        FormPart part;
        char* disposition = nullptr;
        GHashTable* params = nullptr;
        if (soup_message_headers_get_content_disposition(partHeaders, &disposition, &params)) {
          if (auto* n = static_cast<const char*>(g_hash_table_lookup(params, "name")))
            part.name = n;
          if (auto* f = static_cast<const char*>(g_hash_table_lookup(params, "filename")))
            part.fileName = f;
          // The disposition and its table belong to the caller after a successful call, whereas
          // the part's headers and body stay with `multipart` and are copied out before it is
          // freed.
          g_free(disposition);
          g_hash_table_destroy(params);
        }
        if (auto* type = soup_message_headers_get_one(partHeaders, "Content-Type"))
          part.contentType = type;
        gsize size = 0;
        auto* data = static_cast<const char*>(g_bytes_get_data(partBody, &size));
        // Built with an explicit size, so a file with zero bytes in it arrives whole.
        part.value.assign(data ? data : "", size);
        r.form.push_back(std::move(part));
      }
      if (multipart) soup_multipart_free(multipart);
    } else if (r.header("content-type").rfind("application/x-www-form-urlencoded", 0) == 0) {
      gsize size = 0;
      auto* data = static_cast<const char*>(g_bytes_get_data(body, &size));
      // A URL-encoded form has the syntax of a query, so the same decoder serves both.
      for (auto& [name, value] : queryPairs(std::string(data ? data : "", size)))
        r.form.push_back(FormPart{name, "", "", value});
    }
    g_bytes_unref(body);
    return r;
  }

  static void onRequest(SoupServer*, SoupServerMessage* msg, const char*, GHashTable*,
                        gpointer data) {
    static_cast<Impl*>(data)->handle(msg);
  }

  // What a delayed answer needs when its timer fires. Request and fault are copies: the request
  // was a local variable of handle(), and the fault list may have changed meanwhile.
  struct Delayed {
    Impl* impl;
    SoupServerMessage* msg;
    RecordedRequest request;
    Fault fault;
    guint source = 0;
  };

  // The rows each filtered listing of submissions chose, by course and query without its page.
  struct Chosen {
    // Address and length of the table when the rows were chosen. The rows point into that table,
    // so they may be used only while both still match.
    const Json* table = nullptr;
    std::size_t size = 0;
    std::vector<const Json*> rows;
  };
  std::map<std::string, Chosen> chosenByListing;

  // Makes the key under which chosen rows are kept, so that it is the same for each page of a
  // listing. "page=2&per_page=50" becomes "per_page=50&".
  static std::string withoutPage(const std::string& query) {
    std::string out;
    for (auto& [key, value] : queryPairs(query))
      if (key != "page") out += key + "=" + value + "&";
    return out;
  }

  // When each request in the bucket's count started (monotonic microseconds).
  std::map<SoupServerMessage*, std::int64_t> charged;

  // Lets the bucket leak for the time since it last did.
  void leak() {
    // Callers check first that a limit is set, as it is dereferenced here. A level of 120 with a
    // leak of 10 a second stands at 90 after three seconds, and it never falls below 0.
    const std::int64_t now = g_get_monotonic_time();
    RateLimit& limit = *owner.rateLimit_;
    limit.level =
        std::max(0.0, limit.level -
                          limit.leakPerSecond * static_cast<double>(now - owner.leakedAtUs_) / 1e6);
    owner.leakedAtUs_ = now;
  }

  // Charges the request's advance to the bucket; false when it would overflow.
  bool charge(SoupServerMessage* msg) {
    if (!owner.rateLimit_) return true;
    // Leaks first, so that the test below sees the present level and not the one left by the last
    // request.
    leak();
    RateLimit& limit = *owner.rateLimit_;
    // A request that fills the bucket exactly to the mark still passes. One that is refused leaves
    // the level unchanged and is not entered in `charged`.
    if (limit.level + limit.preflight > limit.highWater) return false;
    limit.level += limit.preflight;
    charged[msg] = g_get_monotonic_time();
    return true;
  }

  // The bucket's headers of a reply; a request that was charged pays its cost now.
  void settle(SoupServerMessage* msg, Reply& reply) {
    if (!owner.rateLimit_) return;
    leak();
    RateLimit& limit = *owner.rateLimit_;
    double cost = 0;
    if (auto found = charged.find(msg); found != charged.end()) {
      // The cost is the time since the charge in seconds, at least leastCost. Simulated latency
      // counts too, because the charge is made before the delay.
      cost = std::max(limit.leastCost,
                      static_cast<double>(g_get_monotonic_time() - found->second) / 1e6);
      // Takes the advance back and books the real cost. With level 60, an advance of 50 and 0.8
      // seconds spent, 10.8 remain.
      limit.level = std::max(0.0, limit.level - limit.preflight) + cost;
      // The key is a bare pointer, so the entry has to go: a later message could be given the same
      // address.
      charged.erase(found);
    }
    // The reply may already hold a fixed value from paginate() or finish(). Those are removed, so
    // that each header is sent once with the bucket's real figure.
    std::erase_if(reply.headers, [](const auto& header) {
      return header.first == "X-Rate-Limit-Remaining" || header.first == "X-Request-Cost";
    });
    reply.headers.emplace_back("X-Request-Cost", std::to_string(cost));
    reply.headers.emplace_back("X-Rate-Limit-Remaining",
                               std::to_string(std::max(0.0, limit.highWater - limit.level)));
  }

  void handle(SoupServerMessage* msg) {
    RecordedRequest request = record(msg);
    // Counts this request as well, so a lone request records 1. finish() counts it down again, on
    // each of its paths.
    request.inFlight = ++owner.inFlight_;
    // Goes on counting after older records are dropped; with a limit of 1000, the oldest 500 go
    // when the thousand-and-first request comes.
    ++owner.requestCount_;
    // A long-running simulator keeps the newer half of its record when it is full.
    if (owner.requests_.size() >= owner.requestLimit_)
      owner.requests_.erase(
          owner.requests_.begin(),
          owner.requests_.begin() + static_cast<long>(owner.requests_.size() / 2));
    owner.requests_.push_back(request);
    if (!charge(msg)) {
      ++owner.throttledCount_;
      // Goes straight to finish(), so a throttled request meets neither the configured faults nor
      // the latency.
      Fault throttled = Fault::throttle(request.path);
      finish(msg, request, &throttled);
      return;
    }
    // The first match in the list wins. The loop goes by reference because `times` is counted down
    // in the stored fault.
    for (Fault& fault : owner.faults_) {
      // Zero means used up, a positive number is the uses left, and a negative one never runs out.
      if (fault.times == 0) continue;
      if (!fault.method.empty() && fault.method != request.method) continue;
      if (request.path.rfind(fault.pathPrefix, 0) != 0) continue;
      if (fault.times > 0) --fault.times;
      if (fault.delayMs > 0) {
        answerLater(msg, request, fault, fault.delayMs);
        return;
      }
      finish(msg, request, &fault);
      return;
    }
    // Reached only when no fault matched, so a fault's reply does not get the general latency on
    // top.
    if (owner.latencyMs_ > 0 || owner.jitterMs_ > 0) {
      // The upper end of g_rand_int_range is excluded, hence the + 1: a jitter of 20 gives 0 to 20
      // ms.
      unsigned jitter = owner.jitterMs_
                            ? g_rand_int_range(random, 0, static_cast<gint32>(owner.jitterMs_ + 1))
                            : 0;
      answerLater(msg, request, Fault{}, owner.latencyMs_ + jitter);
      return;
    }
    finish(msg, request, nullptr);
  }

  void answerLater(SoupServerMessage* msg, const RecordedRequest& request, const Fault& fault,
                   unsigned ms) {
    // Keeps libsoup from sending a reply when the handler returns. The reference on the next line
    // keeps the message alive until the timer fires, even if the client goes away.
    soup_server_message_pause(msg);
    g_object_ref(msg);
    auto* wait = new Delayed{this, msg, request, fault};
    // The destroy function deletes the record both after the timer has fired and when the
    // destructor removes the source.
    wait->source = g_timeout_add_full(G_PRIORITY_DEFAULT, ms, &Impl::onDelayOver, wait,
                                      [](gpointer d) { delete static_cast<Delayed*>(d); });
    delayed[wait->source] = msg;
  }

  static gboolean onDelayOver(gpointer data) {
    auto* wait = static_cast<Delayed*>(data);
    // Taken out first, so that the destructor finds only timers that have still to fire and does
    // not drop the message reference a second time.
    wait->impl->delayed.erase(wait->source);
    wait->impl->finish(wait->msg, wait->request, &wait->fault);
    // Comes after finish(), which has to have filled in the response before libsoup goes on to
    // send it.
    soup_server_message_unpause(wait->msg);
    g_object_unref(wait->msg);
    // Ends the source, which deletes `wait`; nothing may use it after this.
    return G_SOURCE_REMOVE;
  }

  void finish(SoupServerMessage* msg, const RecordedRequest& request, const Fault* fault) {
    --owner.inFlight_;
    if (fault && fault->dropConnection) {
      // No reply means no settling: the advance stays in the bucket and leaks away with time.
      charged.erase(msg);
      // Takes the connection out of libsoup's hands, so that it can be closed without a single
      // byte of an answer.
      GIOStream* stream = soup_server_message_steal_connection(msg);
      if (stream) {
        g_io_stream_close(stream, nullptr, nullptr);
        g_object_unref(stream);
      }
      return;
    }
    Reply reply;
    // A fault with a status replaces the answer altogether, so the request's handler does not run
    // and an upload or deletion has no effect.
    if (fault && fault->status != 0) {
      reply.status = fault->status;
      reply.body = fault->body;
      reply.contentType = fault->contentType;
      if (fault->status == 403 || fault->status == 429)
        reply.headers.emplace_back("X-Rate-Limit-Remaining", "0.0");
      reply.headers.insert(reply.headers.end(), fault->headers.begin(), fault->headers.end());
    } else {
      reply = dispatch(request);
    }
    // Follows the dispatch, so that the time the handler took is part of the cost.
    settle(msg, reply);
    // Counts reply bodies alone, without headers.
    owner.bytesServed_ += reply.body.size();
    send(msg, reply, owner.clockAheadSeconds_);
  }

  // The offset moves the Date header to play a server whose clock is wrong; nullopt plays one that
  // sends no date.
  static void send(SoupServerMessage* msg, const Reply& reply,
                   std::optional<long long> clockAheadSeconds = 0) {
    SoupMessageHeaders* headers = soup_server_message_get_response_headers(msg);
    for (const auto& [name, value] : reply.headers)
      soup_message_headers_append(headers, name.c_str(), value.c_str());
    // Without a rate limit no reply states a cost, so a small constant is sent. settle() has set
    // the real figure when there is a limit.
    if (!soup_message_headers_get_one(headers, "X-Request-Cost"))
      soup_message_headers_replace(headers, "X-Request-Cost", "0.01");
    if (clockAheadSeconds) {
      GDateTime* now = g_date_time_new_now_utc();
      GDateTime* shown = g_date_time_add_seconds(now, static_cast<double>(*clockAheadSeconds));
      char* date = soup_date_time_to_string(shown, SOUP_DATE_HTTP);
      soup_message_headers_replace(headers, "Date", date);
      g_free(date);
      g_date_time_unref(shown);
      g_date_time_unref(now);
    } else {
      // libsoup adds its own "Date" to every reply.
      soup_message_headers_remove(headers, "Date");
    }
    soup_server_message_set_status(msg, reply.status, nullptr);
    // The body is copied, since `reply` is gone before libsoup writes it out.
    soup_server_message_set_response(msg, reply.contentType.c_str(), SOUP_MEMORY_COPY,
                                     reply.body.data(), reply.body.size());
  }

  // Three kinds of token are accepted: the main user's, those listed under "other_users", and the
  // student's.
  bool authorized(const RecordedRequest& r) const {
    return r.header("authorization") == "Bearer " + owner.token() || otherUser(r) != nullptr ||
           student(r);
  }

  // The user record of another account's token ("other_users"), or nothing.
  const Json* otherUser(const RecordedRequest& r) const {
    const std::string header = r.header("authorization");
    auto others = owner.data_.find("other_users");
    // The part after the 7 characters of "Bearer " is the key in "other_users", so the prefix is
    // checked before it is cut off.
    if (header.rfind("Bearer ", 0) != 0 || others == owner.data_.end() || !others->is_object())
      return nullptr;
    auto found = others->find(header.substr(7));
    return found == others->end() ? nullptr : &*found;
  }

  Reply dispatch(const RecordedRequest& r) {
    // Custom routes come before everything else, the token check included, so they answer without
    // authorization. The path must match exactly, and the query is not part of it.
    auto custom = owner.routes_.find(r.method + " " + r.path);
    if (custom != owner.routes_.end()) return custom->second(r);
    // The two servers share one handler, and the port tells them apart.
    if (r.port == uploadPort) return handleUploadHost(r);
    std::vector<std::string> s = segments(r.path);
    // The confirmation address is authorised by its uuid, not by the token.
    if (r.method == "GET" && s.size() == 5 && s[0] == "api" && s[2] == "files" &&
        s[4] == "create_success")
      return fileRecord(s[3]);
    // Downloads are allowed by the verifier in their address, which is why they are handled before
    // the token check.
    if (s.size() >= 1 && s[0] == "files") return download(r, s);
    if (s.size() < 2 || s[0] != "api" || s[1] != "v1") return errorReply(404, kNotFound);
    if (!authorized(r)) return errorReply(401, kInvalidToken);
    // Drops "api" and "v1", so the indexes below count from the resource: s[0] is "courses" or
    // "files".
    s.erase(s.begin(), s.begin() + 2);
    Json& d = owner.data_;
    if (r.method == "GET") {
      if (s == std::vector<std::string>{"users", "self"}) {
        const Json* other = otherUser(r);
        return jsonReply(other ? *other : d["self"]);
      }
      if (s == std::vector<std::string>{"courses"}) return listCourses(r);
      if (s.size() == 3 && s[0] == "courses") {
        const std::string& course = s[1];
        // The third argument chooses bookmarks for page tokens; here and for submissions and the
        // grade log pages are bookmarked, the other listings are numbered.
        if (s[2] == "enrollments") return paginate(r, listOf("enrollments", course), true);
        if (s[2] == "groups") return listGroups(r, course);
        if (s[2] == "users") return paginate(r, usersWithEnrollments(r, course), false, false);
        if (s[2] == "sections") return paginate(r, listOf("sections", course), false);
        if (s[2] == "assignment_groups")
          return paginate(r, assignmentGroupsWithCounts(course), false);
        if (s[2] == "files") return paginate(r, searchFiles(r, course), false);
      }
      if (s.size() == 4 && s[0] == "courses" && s[2] == "students" && s[3] == "submissions")
        return listSubmissions(r, s[1]);
      if (s.size() == 3 && s[0] == "groups" && s[2] == "memberships")
        return paginate(r, listOf("memberships", s[1]), false);
      if (s.size() == 2 && s[0] == "files") return fileRecord(s[1]);
      if (s.size() == 4 && s[0] == "audit" && s[1] == "grade_change" && s[2] == "courses")
        return gradeChangeLog(r, s[3]);
    }
    if (r.method == "POST" && s.size() == 3 && s[0] == "courses" && s[2] == "files")
      return startUpload(r, s[1]);
    if (r.method == "PUT" && s.size() == 2 && s[0] == "files") return updateFile(r, s[1]);
    if (r.method == "DELETE" && s.size() == 2 && s[0] == "files") return deleteFile(r, s[1]);
    // A known path asked with a method not handled above ends here too.
    return errorReply(404, kNotFound);
  }

  // The course's submissions by the listing's filters: its workflow states (one, or several as
  // "workflow_state[]"), its assignments and students, the students' enrollment state, and
  // submitted or graded at or after a time; in the table's order, which is by id as Canvas's
  // default order. The stored table itself while no filter can leave one out.
  Reply listSubmissions(const RecordedRequest& r, const std::string& course) {
    // A reference to the stored table. Rows are chosen by address from it, so it must not be
    // copied here.
    const Json& all = listOf("submissions", course);
    std::set<std::string> states;
    const std::string submittedSince = queryValue(r.query, "submitted_since");
    const std::string gradedSince = queryValue(r.query, "graded_since");
    const std::string enrollmentState = queryValue(r.query, "enrollment_state");
    std::set<long long> assignments;
    std::set<long long> students;
    for (auto& [key, value] : queryPairs(r.query)) {
      if (key == "assignment_ids[]") assignments.insert(std::atoll(value.c_str()));
      // "all" asks for every student and so adds nothing to the filter; an empty set means no
      // filter.
      if ((key == "student_ids[]" || key == "student_ids") && value != "all")
        students.insert(std::atoll(value.c_str()));
      if (key == "workflow_state" || key == "workflow_state[]") states.insert(value);
    }
    // Canvas knows one enrollment state here, and answers any other with 400.
    if (!enrollmentState.empty() && enrollmentState != "active")
      return errorReply(400, R"({"errors":[{"message":"invalid enrollment_state"}]})");
    const bool activeOnly = !enrollmentState.empty();
    // Once a submission has been graded or an enrollment state set, the flags stay set and every
    // request takes the filtering path below.
    if (submittedSince.empty() && gradedSince.empty() && !owner.submissionsGraded_ &&
        assignments.empty() && students.empty() && !activeOnly && !owner.rosterChanged_)
      return paginate(r, all, true);
    // Microseconds since 1970, so that two changes within one second can be told apart:
    // 1970-01-01T00:00:01.5Z gives 1500000. Anything that is no time gives -1.
    auto at = [](const Json& value) -> gint64 {
      if (!value.is_string()) return -1;
      GDateTime* parsed = g_date_time_new_from_iso8601(value.get<std::string>().c_str(), nullptr);
      if (!parsed) return -1;
      const gint64 us = g_date_time_to_unix(parsed) * 1000000 + g_date_time_get_microsecond(parsed);
      g_date_time_unref(parsed);
      return us;
    };
    // A listing's later pages take the rows its first page chose (a server walks an index; a
    // scan of the whole table for each page would be this simulator's own cost).
    const std::string listing = course + "?" + withoutPage(r.query);
    const bool firstPage = queryValue(r.query, "page").empty();
    const auto& table = all.get_ref<const Json::array_t&>();
    // Rows kept for the listing serve its later pages, so work graded between two pages does not
    // shift the rest and make the client miss a row. If the table has moved or grown, the rows are
    // chosen again.
    if (auto kept = chosenByListing.find(listing); !firstPage && kept != chosenByListing.end() &&
                                                   kept->second.table == table.data() &&
                                                   kept->second.size == table.size())
      return paginate(r, kept->second.rows, true);
    // -1 also switches the filter off when the given time cannot be parsed.
    const gint64 submittedFrom = submittedSince.empty() ? -1 : at(Json(submittedSince));
    const gint64 gradedFrom = gradedSince.empty() ? -1 : at(Json(gradedSince));
    const std::set<long long> active = activeOnly ? activeStudents(course) : std::set<long long>{};
    // The chosen rows by reference: a filter that keeps most of a big table copies only a page.
    std::vector<const Json*> chosen;
    // A row must pass every filter that is set; a set left empty lets all rows through.
    for (const Json& submission : all) {
      if (!states.empty() && !states.contains(submission.value("workflow_state", ""))) continue;
      if (!assignments.empty() &&
          !assignments.contains(submission["assignment_id"].get<long long>()))
        continue;
      if (!students.empty() && !students.contains(submission["user_id"].get<long long>())) continue;
      if (activeOnly && !active.contains(submission["user_id"].get<long long>())) continue;
      if (submittedFrom >= 0 && at(submission["submitted_at"]) < submittedFrom) continue;
      // Ungraded work has no graded_at, which reads as -1 and fails the test, so "graded_since"
      // also leaves out what was never graded. A time equal to the bound is kept.
      if (gradedFrom >= 0 && at(submission["graded_at"]) < gradedFrom) continue;
      chosen.push_back(&submission);
    }
    // A few listings run at once; a long-running server keeps no more than that.
    if (chosenByListing.size() >= 32) chosenByListing.clear();
    // A first page chooses afresh and replaces what an earlier run of the same listing kept.
    chosenByListing[listing] = Chosen{table.data(), table.size(), chosen};
    return paginate(r, chosen, true);
  }

  // The users of the course's active student enrollments (the test student's included).
  std::set<long long> activeStudents(const std::string& course) {
    // A set, because a student enrolled in two sections has two enrollments but is one student. An
    // enrollment without a state does not count as active.
    std::set<long long> active;
    for (const Json& e : listOf("enrollments", course))
      if ((e.value("type", "") == "StudentEnrollment" ||
           e.value("type", "") == "StudentViewEnrollment") &&
          e.value("enrollment_state", "") == "active")
        active.insert(e["user_id"].get<long long>());
    return active;
  }

  // The course's grade-change log between "start_time" and "end_time", newest first, in
  // bookmark pages of {"events": [...]} as Canvas answers.
  Reply gradeChangeLog(const RecordedRequest& r, const std::string& course) {
    // Nothing comes back for text that is missing or no time. A bound then leaves its side open,
    // and a log entry is left out.
    auto microseconds = [](const std::string& text) -> std::optional<gint64> {
      GDateTime* parsed = g_date_time_new_from_iso8601(text.c_str(), nullptr);
      if (!parsed) return std::nullopt;
      const gint64 us = g_date_time_to_unix(parsed) * 1000000 + g_date_time_get_microsecond(parsed);
      g_date_time_unref(parsed);
      return us;
    };
    const auto from = microseconds(queryValue(r.query, "start_time"));
    const auto to = microseconds(queryValue(r.query, "end_time"));
    Json events = Json::array();
    const Json& log = listOf("grade_changes", course);
    // The log is stored oldest first and read backwards here. Both bounds are inclusive.
    for (auto event = log.rbegin(); event != log.rend(); ++event) {
      const auto at = microseconds((*event)["created_at"].get<std::string>());
      if (at && (!from || *at >= *from) && (!to || *at <= *to)) events.push_back(*event);
    }
    Reply reply = paginate(r, events, true);
    // Pages the events as a plain list and then wraps them, which keeps the Link header. The error
    // for an invalid bookmark is passed on as it is.
    if (reply.status == 200)
      reply.body = Json{{"events", Json::parse(reply.body)},
                        {"linked", Json::object()},
                        {"links", Json::object()}}
                       .dump();
    return reply;
  }

  // A listing whose elements are made when a page asks for them (a big course's derived
  // listings are not built whole for every page).
  struct MadeList {
    std::size_t size = 0;
    std::function<Json(std::size_t)> make;
  };

  // The course's users in the order of their first enrollment, each with the enrollments
  // asked for embedded ("include[]=enrollments"), filtered by "enrollment_type[]" and
  // "enrollment_state[]" as Canvas filters them. Canvas pages this listing by number without
  // naming the last page.
  MadeList usersWithEnrollments(const RecordedRequest& r, const std::string& course) {
    // Translates the short names used in the query into the stored types. A name missing from this
    // table is ignored.
    static const std::map<std::string, std::string> kTypes = {{"student", "StudentEnrollment"},
                                                              {"teacher", "TeacherEnrollment"},
                                                              {"ta", "TaEnrollment"},
                                                              {"observer", "ObserverEnrollment"},
                                                              {"designer", "DesignerEnrollment"}};
    std::set<std::string> types, states;
    bool embed = false;
    for (auto& [key, value] : queryPairs(r.query)) {
      if (key == "enrollment_type[]" && kTypes.contains(value)) types.insert(kTypes.at(value));
      if (key == "enrollment_state[]") states.insert(value);
      embed |= key == "include[]" && value == "enrollments";
    }
    // Shared pointers, because the function returned below goes on using both after this one has
    // ended.
    auto order = std::make_shared<std::vector<long long>>();
    auto enrollmentsOf =
        std::make_shared<std::unordered_map<long long, std::vector<const Json*>>>();
    const std::string none;
    // Returns references, so that filtering a big course copies no strings. `none` has to live as
    // long as they are used, which is this loop.
    auto text = [&none](const Json& e, const char* key) -> const std::string& {
      auto found = e.find(key);
      return found != e.end() && found->is_string() ? found->get_ref<const std::string&>() : none;
    };
    for (const Json& e : listOf("enrollments", course)) {
      if (!types.empty() && !types.contains(text(e, "type"))) continue;
      if (!states.empty() && !states.contains(text(e, "enrollment_state"))) continue;
      const long long id = e["user_id"].get<long long>();
      // A user joins the order at the first enrollment that passes the filters. Someone in two
      // sections appears once, at the earlier place, with both enrollments.
      std::vector<const Json*>& own = (*enrollmentsOf)[id];
      if (own.empty()) order->push_back(id);
      // Points into the stored table, which holds as long as nothing changes the enrollments; the
      // caller cuts its page at once.
      own.push_back(&e);
    }
    return MadeList{order->size(), [order, enrollmentsOf, embed](std::size_t i) {
                      const long long id = (*order)[i];
                      const std::vector<const Json*>& own = enrollmentsOf->at(id);
                      // The user record comes from the first enrollment kept; without one, the id
                      // alone is given.
                      Json user = own.front()->value("user", Json{{"id", id}});
                      if (!user.is_object()) return user;
                      user.erase("group_ids");
                      if (!embed) return user;
                      user["enrollments"] = Json::array();
                      for (const Json* e : own) {
                        Json embedded = *e;
                        // Removed because the enrollment now stands inside that very user record.
                        embedded.erase("user");
                        user["enrollments"].push_back(std::move(embedded));
                      }
                      return user;
                    }};
  }

  // The course's groups; asked with "include[]=users", each with its members' user records
  // (unless the server is set to be one that leaves them out).
  Reply listGroups(const RecordedRequest& r, const std::string& course) {
    bool embed = false;
    for (auto& [key, value] : queryPairs(r.query)) embed |= key == "include[]" && value == "users";
    const Json& groups = listOf("groups", course);
    if (!embed || !owner.groupsEmbedUsers_) return paginate(r, groups, false);
    // Maps user ids to records once, so that members need no search through the enrollments.
    // emplace keeps the first record of a user with several enrollments.
    auto usersById = std::make_shared<std::map<long long, const Json*>>();
    for (const Json& e : listOf("enrollments", course))
      if (e.contains("user")) usersById->emplace(e["user_id"].get<long long>(), &e["user"]);
    MadeList made{groups.size(), [this, &groups, usersById](std::size_t i) {
                    Json group = groups[i];
                    group["users"] = Json::array();
                    for (const Json& membership :
                         listOf("memberships", std::to_string(group["id"].get<long long>()))) {
                      const long long id = membership["user_id"].get<long long>();
                      auto found = usersById->find(id);
                      // A member without an enrollment in the course is listed with the bare id.
                      Json user = found != usersById->end() ? *found->second : Json{{"id", id}};
                      if (user.is_object()) user.erase("group_ids");
                      group["users"].push_back(std::move(user));
                    }
                    return group;
                  }};
    return paginate(r, made, false);
  }

  // The course list; asked with include[]=needs_grading_count, each course the user teaches
  // carries what waits for them there.
  Reply listCourses(const RecordedRequest& r) {
    Json& courses = owner.data_["courses"];
    bool counts = false;
    for (auto& [key, value] : queryPairs(r.query))
      counts |= key == "include[]" && value == "needs_grading_count";
    if (!counts) return paginate(r, courses, false);
    const Json* other = otherUser(r);
    const long long user = (other ? *other : owner.data_["self"])["id"].get<long long>();
    // The counts go into a copy, so the stored courses do not carry figures that would grow stale.
    Json counted = courses;
    for (Json& course : counted)
      if (auto count = needsGradingFor(std::to_string(course["id"].get<long long>()), user))
        course["needs_grading_count"] = *count;
    return paginate(r, counted, false);
  }

  // Canvas's course total for one of its teachers or TAs: per active assignment, the distinct
  // active students whose work waits, summed; a TA limited to their sections counts only the
  // students of those sections. Nothing for anyone else.
  std::optional<long long> needsGradingFor(const std::string& course, long long user) {
    std::set<long long> ownSections;
    // `limited` stays true only if every teaching enrollment of the user is limited. One without
    // the limit is enough to see the whole course.
    bool teaches = false, limited = true;
    for (const Json& e : listOf("enrollments", course)) {
      const std::string type = e.value("type", "");
      if (e.value("user_id", 0LL) != user ||
          (type != "TeacherEnrollment" && type != "TaEnrollment"))
        continue;
      teaches = true;
      limited = limited && e.value("limit_privileges_to_course_section", false);
      ownSections.insert(e.value("course_section_id", 0LL));
    }
    // No value, as opposed to 0, makes listCourses() leave the count out for courses the user does
    // not teach.
    if (!teaches) return std::nullopt;
    std::set<long long> visible;
    for (const Json& e : listOf("enrollments", course)) {
      const std::string type = e.value("type", "");
      if ((type == "StudentEnrollment" || type == "StudentViewEnrollment") &&
          e.value("enrollment_state", "") == "active" &&
          (!limited || ownSections.contains(e.value("course_section_id", 0LL))))
        visible.insert(e["user_id"].get<long long>());
    }
    // Students are collected in a set for each assignment. Two submissions by student 1 and one by
    // student 2 to one assignment, and one by student 1 to another, make 2 + 1 = 3.
    std::map<long long, std::set<long long>> waiting;
    for (const Json& submission : listOf("submissions", course))
      if (needsGrading(submission) && visible.contains(submission["user_id"].get<long long>()))
        waiting[submission["assignment_id"].get<long long>()].insert(
            submission["user_id"].get<long long>());
    long long total = 0;
    for (const auto& [assignment, students] : waiting)
      total += static_cast<long long>(students.size());
    return total;
  }

  // The course's assignment groups with each assignment's "needs_grading_count" as Canvas
  // counts it at this moment.
  Json assignmentGroupsWithCounts(const std::string& course) {
    // A copy, as the counts are worked out for each request and not stored.
    Json groups = listOf("assignment_groups", course);
    std::map<long long, std::set<long long>> waiting;
    // Counts active students of the whole course, whoever asks; section limits matter only in
    // needsGradingFor().
    const std::set<long long> active = activeStudents(course);
    for (const Json& submission : listOf("submissions", course))
      if (needsGrading(submission) && active.contains(submission["user_id"].get<long long>()))
        waiting[submission["assignment_id"].get<long long>()].insert(
            submission["user_id"].get<long long>());
    for (Json& group : groups)
      for (Json& assignment : group["assignments"])
        assignment["needs_grading_count"] = waiting[assignment["id"].get<long long>()].size();
    return groups;
  }

  // The stored list itself (pages are cut from it without copying the table).
  const Json& listOf(const char* table, const std::string& key) {
    // Static, so that a reference to it can be returned for a course or table that has no entry.
    static const Json empty = Json::array();
    const Json& t = owner.data_[table];
    // A table the data set lacks is null at this point, not an object, and counts as empty.
    if (!t.is_object()) return empty;
    auto found = t.find(key);
    return found == t.end() ? empty : *found;
  }

  Json searchFiles(const RecordedRequest& r, const std::string& course) {
    std::string term = lower(queryValue(r.query, "search_term"));
    std::vector<std::string> types;
    for (auto& [k, v] : queryPairs(r.query))
      if (k == "content_types" || k == "content_types[]") types.push_back(v);
    Json out = Json::array();
    for (const Json& file : listOf("files", course)) {
      // A file just stored may not show up in this listing yet, though a request for its id finds
      // it at once.
      if (!owner.listed(file["id"].get<long long>())) continue;
      if (student(r) && (file.value("locked", false) || file.value("hidden", false))) continue;
      if (!term.empty() && lower(file.value("display_name", "")).find(term) == std::string::npos)
        continue;
      // A type with "/" is compared exactly, case and parameters included; one without is a
      // prefix ("application").
      const std::string stored = file.value("content-type", "");
      // "application" matches a stored "application/json", while "application/json" does not match
      // "application/json; charset=utf-8".
      auto matches = [&](const std::string& type) {
        return type.find('/') != std::string::npos ? stored == type : stored.rfind(type, 0) == 0;
      };
      if (!types.empty() && std::none_of(types.begin(), types.end(), matches)) continue;
      out.push_back(file);
    }
    return out;
  }

  // One page of `all` with Canvas's Link header: current, next, prev, first, last. Page
  // tokens are numbers, or bookmarks (no "last" link) where Canvas uses them.
  static std::size_t count(const Json& list) { return list.size(); }
  static std::size_t count(const std::vector<const Json*>& list) { return list.size(); }
  static const Json& element(const Json& list, std::size_t i) { return list[i]; }
  static const Json& element(const std::vector<const Json*>& list, std::size_t i) {
    return *list[i];
  }
  // With these overloads paginate() works on a JSON array, on chosen rows or on a MadeList. For
  // the last, `make` runs once for each element of the page and not for the rest.
  static std::size_t count(const MadeList& list) { return list.size; }
  static Json element(const MadeList& list, std::size_t i) { return list.make(i); }

  template <typename List>
  Reply paginate(const RecordedRequest& r, const List& all, bool bookmarks, bool namesLast = true) {
    int perPage = 10;
    std::string requested = queryValue(r.query, "per_page");
    // Holds the page size between 1 and 100. Text that is no number reads as 0 and so becomes 1.
    if (!requested.empty()) perPage = std::clamp(std::atoi(requested.c_str()), 1, 100);
    std::string pageText = queryValue(r.query, "page");
    long long offset = 0;
    if (bookmarks && pageText.rfind("bookmark:", 0) == 0) {
      // URL-safe base64 without padding, as the page token travels in a query.
      std::string token = pageText.substr(9);
      // Undoes what pageToken() did: the two replaced characters and the missing = padding are put
      // back, because the decoder expects standard base64.
      std::replace(token.begin(), token.end(), '-', '+');
      std::replace(token.begin(), token.end(), '_', '/');
      while (token.size() % 4 != 0) token += '=';
      gsize length = 0;
      guchar* decoded = g_base64_decode(token.c_str(), &length);
      // The decoded bytes have no terminating zero to rely on, so their length is passed.
      std::string json(reinterpret_cast<char*>(decoded), length);
      g_free(decoded);
      try {
        // The bookmark holds a JSON array with the offset, such as [20]. Any failure to parse or
        // read it is answered with 400.
        offset = Json::parse(json).at(0).get<long long>();
      } catch (...) {
        return errorReply(400, R"({"errors":[{"message":"invalid bookmark"}]})");
      }
    } else if (!pageText.empty()) {
      // Page 3 with 10 a page starts at 20. Zero, negative or non-numeric pages count as page 1.
      offset = static_cast<long long>(std::max(1, std::atoi(pageText.c_str())) - 1) * perPage;
    }
    long long total = static_cast<long long>(count(all));
    Json page = Json::array();
    // An offset at or past the end makes an empty page, which still gets its links.
    for (long long i = offset; i < std::min(total, offset + perPage); ++i)
      page.push_back(element(all, static_cast<std::size_t>(i)));

    // The links repeat the other query parameters, so that following them keeps the filters. Page
    // and page size are left out here and added by link().
    std::string kept;
    for (auto& [k, v] : queryPairs(r.query)) {
      if (k == "page" || k == "per_page") continue;
      gchar* ek = g_uri_escape_string(k.c_str(), "[]", FALSE);
      gchar* ev = g_uri_escape_string(v.c_str(), nullptr, FALSE);
      kept += std::string(ek) + "=" + ev + "&";
      g_free(ek);
      g_free(ev);
    }
    // Offset 20 with 10 a page is "3" by number. As a bookmark, "[20]" is encoded as WzIwXQ== and
    // sent as bookmark:WzIwXQ.
    auto pageToken = [&](long long start) -> std::string {
      if (!bookmarks) return std::to_string(start / perPage + 1);
      std::string json = "[" + std::to_string(start) + "]";
      gchar* encoded = g_base64_encode(reinterpret_cast<const guchar*>(json.data()), json.size());
      std::string out = std::string("bookmark:") + encoded;
      g_free(encoded);
      while (!out.empty() && out.back() == '=') out.pop_back();
      std::replace(out.begin(), out.end(), '+', '-');
      std::replace(out.begin(), out.end(), '/', '_');
      return out;
    };
    auto link = [&](long long start, const char* rel) {
      return "<" + base() + r.path + "?" + kept + "page=" + pageToken(start) +
             "&per_page=" + std::to_string(perPage) + ">; rel=\"" + rel + "\"";
    };
    std::vector<std::string> links{link(offset, "current")};
    // Absent on the last page, which is how a client knows to stop.
    if (offset + perPage < total) links.push_back(link(offset + perPage, "next"));
    if (offset > 0) links.push_back(link(std::max(0LL, offset - perPage), "prev"));
    links.push_back(link(0, "first"));
    if (!bookmarks && namesLast) {
      // The - 1 matters for full pages: 20 rows at 10 a page give 10, so the last page is 2 and
      // not an empty page 3. 25 rows give 20, which is page 3.
      long long lastStart = total == 0 ? 0 : ((total - 1) / perPage) * perPage;
      links.push_back(link(lastStart, "last"));
    }
    std::string header;
    for (std::size_t i = 0; i < links.size(); ++i) header += (i ? "," : "") + links[i];
    Reply reply = jsonReply(page);
    reply.headers.emplace_back("Link", header);
    // A fixed figure for a server without a rate limit; settle() replaces it when there is one.
    reply.headers.emplace_back("X-Rate-Limit-Remaining", "700.0");
    return reply;
  }

  // Searches all courses, since a file's address does not name its course. The pointer leads into
  // the stored table and is good only until a file is added or removed.
  Json* findFile(const std::string& id) {
    for (auto& [course, files] : owner.data_["files"].items())
      for (Json& file : files)
        if (std::to_string(file["id"].get<long long>()) == id) return &file;
    return nullptr;
  }

  Reply fileRecord(const std::string& id) {
    Json* file = findFile(id);
    if (!file) return errorReply(404, kNotFound);
    return jsonReply(*file);
  }

  // Whether the request is a student's: students see neither hidden nor locked files.
  bool student(const RecordedRequest& r) const {
    return r.header("authorization") == "Bearer " + owner.studentToken();
  }

  // Canvas's file update: "locked" and "hidden" as form fields; students may not.
  Reply updateFile(const RecordedRequest& r, const std::string& id) {
    Json* file = findFile(id);
    if (!file) return errorReply(404, kNotFound);
    // An unknown file is answered with 404 before rights are looked at, so the 401 here concerns a
    // file that exists.
    if (student(r) || !owner.fileUpdatesAllowed_) return errorReply(401, kNotAuthorized);
    // Changes the stored record itself. Any value other than "true" clears the flag, and a field
    // that was not sent leaves it alone.
    for (const FormPart& part : r.form)
      if (part.name == "locked" || part.name == "hidden") (*file)[part.name] = part.value == "true";
    return jsonReply(*file);
  }

  // Canvas answers a deletion with the file's record; deleting needs the right to.
  Reply deleteFile(const RecordedRequest& r, const std::string& id) {
    Json* file = findFile(id);
    if (!file) return errorReply(404, kNotFound);
    if (student(r) || !owner.fileDeletesAllowed_) return errorReply(401, kNotAuthorized);
    // Copied before the tables are rebuilt, because `file` points to a record that is dropped
    // there.
    Json record = *file;
    for (auto& [course, files] : owner.data_["files"].items()) {
      Json kept = Json::array();
      for (Json& f : files)
        if (std::to_string(f["id"].get<long long>()) != id) kept.push_back(std::move(f));
      files = std::move(kept);
    }
    return jsonReply(record);
  }

  // The file's "url": checks the verifier and sends the reader on to the content host, as
  // Canvas does with its file store.
  Reply download(const RecordedRequest& r, const std::vector<std::string>& s) {
    if (s.size() != 3 || s[2] != "download") return errorReply(404, kNotFound);
    Json* file = findFile(s[1]);
    // The verifier has to equal the file's uuid. A wrong one gets the same 404 as an unknown file.
    if (!file || queryValue(r.query, "verifier") != file->value("uuid", ""))
      return errorReply(404, kNotFound);
    // A locked (unpublished) file is not for students, even with its address.
    if (student(r) && file->value("locked", false)) return errorReply(401, kInvalidToken);
    Reply reply;
    // Sends the client to the other server with the verifier in the address, where it is checked
    // again.
    reply.status = 302;
    reply.contentType = "text/html";
    reply.headers.emplace_back(
        "Location", uploadBase() + "/content/" + s[1] + "?verifier=" + file->value("uuid", ""));
    return reply;
  }

  Reply startUpload(const RecordedRequest& r, const std::string& course) {
    std::map<std::string, std::string> fields;
    // If a field is sent twice, the later value stands.
    for (const FormPart& part : r.form) fields[part.name] = part.value;
    std::string token = randomToken();
    long long folder = kDefaultFolder;
    // Without this the file goes to the default folder, as on a server that disregards the folder
    // asked for.
    if (owner.honourParentFolder_ && !fields["parent_folder_id"].empty())
      folder = std::stoll(fields["parent_folder_id"]);
    const auto& deleted = owner.deletedFolders_;
    if (std::find(deleted.begin(), deleted.end(), folder) != deleted.end())
      return errorReply(404, kNotFound);
    // Nothing is stored as a file yet. This only notes what the second step, which arrives at the
    // other server, needs to know.
    pendingUploads[token] = Json{{"course", course},
                                 {"name", fields["name"]},
                                 {"content_type", fields["content_type"]},
                                 {"folder", folder}};
    Json reply = Json::object();
    reply["file_param"] = "file";
    reply["progress"] = nullptr;
    // The token travels in the address, because the upload server does not look at the
    // Authorization header.
    reply["upload_url"] = uploadBase() + "/upload?token=" + token;
    reply["upload_params"] =
        Json{{"filename", fields["name"]}, {"content_type", fields["content_type"]}};
    return jsonReply(reply);
  }

  // The type Canvas stores an upload with, by the server's file store.
  std::string storedType(const std::string& stepOneType, const std::string& partType) const {
    auto trimmed = [](std::string text) {
      const auto first = text.find_first_not_of(" \t");
      const auto last = text.find_last_not_of(" \t");
      return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
    };
    // A hosted store trusts the type named in the first step, provided it has a slash. Otherwise
    // the type sent with the file part counts, and an absent or generic one becomes
    // "unknown/unknown".
    if (owner.fileStore_ == FileStore::hosted)
      return stepOneType.find('/') != std::string::npos ? stepOneType : "unknown/unknown";
    const std::string sent = trimmed(partType);
    return sent.empty() || sent == "application/octet-stream" ? "unknown/unknown" : sent;
  }

  Reply handleUploadHost(const RecordedRequest& r) {
    std::vector<std::string> s = segments(r.path);
    if (r.method == "GET" && s.size() == 2 && s[0] == "content") {
      Json* file = findFile(s[1]);
      if (!file || queryValue(r.query, "verifier") != file->value("uuid", ""))
        return errorReply(404, kNotFound);
      Reply reply;
      reply.contentType = "application/json";
      // Contents are kept apart from the records, under the file's id as text.
      reply.body = owner.data_["file_contents"].value(s[1], "");
      return reply;
    }
    if (r.method != "POST" || r.path != "/upload") return errorReply(404, kNotFound);
    auto pending = pendingUploads.find(queryValue(r.query, "token"));
    if (pending == pendingUploads.end()) return errorReply(401, kInvalidToken);
    Json job = pending->second;
    // Removed before the form is checked, so an attempt without a file uses the token up as well.
    // `job` is a copy for that reason.
    pendingUploads.erase(pending);
    const FormPart* filePart = nullptr;
    for (const FormPart& part : r.form)
      if (part.name == "file") filePart = &part;
    if (!filePart) return errorReply(400, R"({"message":"file required"})");
    long long id = owner.putFile(job["course"], job["name"], filePart->value, utcNow(),
                                 job["folder"].get<long long>(), true,
                                 storedType(job.value("content_type", ""), filePart->contentType));
    // Looks the file up again by its new id, as putFile() has rebuilt the course's list.
    std::string location =
        base() + "/api/v1/files/" + std::to_string(id) +
        "/create_success?uuid=" + findFile(std::to_string(id))->value("uuid", "");
    Reply reply = jsonReply(*findFile(std::to_string(id)), 201);
    // Plays the different ways a server can end an upload: with the confirmation address, with a
    // redirect to it, with no address, or with the plain address of the file.
    switch (owner.uploadReply_) {
      case UploadReply::created:
        reply.headers.emplace_back("Location", location);
        break;
      case UploadReply::redirect:
        reply.status = 303;
        reply.headers.emplace_back("Location", location);
        break;
      case UploadReply::createdWithoutLocation:
        break;
      case UploadReply::createdWithFileLocation:
        reply.headers.emplace_back("Location", base() + "/api/v1/files/" + std::to_string(id));
        break;
    }
    return reply;
  }
};

Simulator::Simulator(Json dataSet)
    : impl_(std::make_unique<Impl>(*this)), data_(std::move(dataSet)) {
  // The tables are created when missing, so that later code, the const methods above all, can
  // index them without checking.
  for (const char* table : {"enrollments", "groups", "memberships", "assignment_groups",
                            "submissions", "files", "file_contents"})
    if (!data_.contains(table)) data_[table] = Json::object();
  if (!data_.contains("courses")) data_["courses"] = Json::array();
  if (!data_.contains("next_file_id")) data_["next_file_id"] = 88000;
  // Has to precede the loops below: file and grading addresses contain the port, which is known
  // only once the server listens.
  impl_->start();
  // Files of a data set get their download address now that the port is known.
  for (auto& [course, files] : data_["files"].items())
    for (Json& file : files)
      if (!file.contains("url"))
        file["url"] = fileUrl(file["id"].get<long long>(), file.value("uuid", ""));
  // Listings may hand out the stored table only while every row is submitted work of an active
  // student.
  for (auto& [course, submissions] : data_["submissions"].items())
    for (Json& submission : submissions) {
      // One row in another state is enough to send every listing of submissions through the
      // filters.
      if (submission.value("workflow_state", "") != "submitted") submissionsGraded_ = true;
      giveGradingPage(course, submission);
    }
  for (auto& [course, enrollments] : data_["enrollments"].items())
    for (const Json& enrollment : enrollments)
      if (enrollment.value("enrollment_state", "active") != "active") rosterChanged_ = true;
}

bool Simulator::anonymous(const std::string& courseId, long long assignmentId) const {
  // An unknown course or assignment counts as not anonymous.
  const auto groups = data_["assignment_groups"].find(courseId);
  if (groups == data_["assignment_groups"].end()) return false;
  for (const Json& group : *groups)
    for (const Json& assignment : group.value("assignments", Json::array()))
      if (assignment["id"] == assignmentId) return assignment.value("anonymize_students", false);
  return false;
}

void Simulator::giveGradingPage(const std::string& courseId, Json& submission) const {
  // An address that is already there stays, so whoever wants a new one must erase it first, as
  // anonymize() does.
  if (submission.contains("html_url")) return;
  const long long assignment = submission["assignment_id"].get<long long>();
  const std::string course = impl_->base() + "/courses/" + courseId;
  if (anonymous(courseId, assignment)) {
    // Canvas's anonymous ids are five letters and digits, random per submission.
    static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    // Seeded with the submission's id, so the same submission gets the same anonymous id in every
    // run.
    unsigned long long seed = static_cast<unsigned long long>(submission["id"].get<long long>());
    std::string id;
    for (int i = 0; i < 5; ++i) {
      seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
      // Takes higher bits of the state, which vary better than the lowest ones in this kind of
      // generator. The 62 matches the number of letters and digits above.
      id += kLetters[(seed >> 33) % 62];
    }
    submission["html_url"] = course +
                             "/gradebook/speed_grader?assignment_id=" + std::to_string(assignment) +
                             "&anonymous_id=" + id;
  } else {
    submission["html_url"] = course + "/assignments/" + std::to_string(assignment) +
                             "/submissions/" +
                             std::to_string(submission["user_id"].get<long long>());
  }
}

// The uuid in the address is the verifier that download() compares.
std::string Simulator::fileUrl(long long id, const std::string& uuid) const {
  return impl_->base() + "/files/" + std::to_string(id) +
         "/download?download_frd=1&verifier=" + uuid;
}

Simulator::~Simulator() = default;

std::string Simulator::authority() const { return "127.0.0.1:" + std::to_string(impl_->apiPort); }
std::string Simulator::uploadAuthority() const {
  return "127.0.0.1:" + std::to_string(impl_->uploadPort);
}
std::string Simulator::certificatePath() const { return impl_->certificateFile; }
// Read from the data set at each call, with a fixed fallback when it names none.
std::string Simulator::token() const { return data_.value("token", "sim-token"); }

namespace {
// Can carry fractions of a second, unlike utcNow(). Grading times need them, since listings
// compare in microseconds.
std::string nowIso8601() {
  GDateTime* now = g_date_time_new_now_utc();
  char* text = g_date_time_format_iso8601(now);
  std::string out = text;
  g_free(text);
  g_date_time_unref(now);
  return out;
}
}  // namespace

bool needsGrading(const Json& submission) {
  // Without a submission type nothing was handed in, so there is nothing to grade.
  if (submission.value("submission_type", Json()).is_null()) return false;
  if (submission.value("excused", false) == true) return false;
  const std::string state = submission.value("workflow_state", "");
  // Tested before the score, because a quiz may have points already while some answers still wait
  // for a person.
  if (state == "pending_review") return true;
  if (state != "submitted" && state != "graded") return false;
  // Graded work waits again once its grade was removed, or when a newer attempt made the grade
  // outdated. Score 10 with a grade that still matches does not wait.
  return submission.value("score", Json()).is_null() ||
         submission.value("grade_matches_current_submission", true) == false;
}

std::size_t Simulator::needsGradingCount(const std::string& courseId, long long assignmentId) {
  // Uses the function behind the API listing, so the figure is the one a client would be given.
  const Json groups = impl_->assignmentGroupsWithCounts(courseId);
  for (const Json& group : groups)
    for (const Json& assignment : group["assignments"])
      if (assignment["id"] == assignmentId) return assignment["needs_grading_count"];
  return 0;
}

// An unknown course or id gives null. The pointer holds until the course's submissions are added
// to or replaced.
Json* Simulator::submissionOf(const std::string& courseId, long long submissionId) {
  for (Json& submission : data_["submissions"][courseId])
    if (submission["id"] == submissionId) return &submission;
  return nullptr;
}

void Simulator::anonymize(const std::string& courseId, long long assignmentId) {
  for (Json& group : data_["assignment_groups"][courseId])
    for (Json& assignment : group["assignments"])
      if (assignment["id"] == assignmentId) assignment["anonymize_students"] = true;
  for (Json& submission : data_["submissions"][courseId])
    if (submission["assignment_id"] == assignmentId) {
      // The assignment was marked above, so the page made now carries an anonymous id instead of
      // the user's. Without the erase the old address would remain.
      submission.erase("html_url");
      giveGradingPage(courseId, submission);
    }
}

void Simulator::removeGrade(const std::string& courseId, long long submissionId) {
  if (Json* submission = submissionOf(courseId, submissionId)) {
    (*submission)["score"] = nullptr;
    (*submission)["grade"] = nullptr;
    // The state stays as it was, so graded work without a score counts as waiting again.
    submissionsGraded_ = true;
  }
}

void Simulator::excuse(const std::string& courseId, long long submissionId) {
  if (Json* submission = submissionOf(courseId, submissionId)) {
    (*submission)["excused"] = true;
    (*submission)["workflow_state"] = "graded";
    (*submission)["score"] = nullptr;
    (*submission)["grade"] = nullptr;
    (*submission)["graded_at"] = nowIso8601();
    // The listing must filter from here on, because a row is no longer in the state "submitted".
    submissionsGraded_ = true;
  }
}

void Simulator::setEnrollmentState(const std::string& courseId, long long userId,
                                   const std::string& state) {
  // Applies to every enrollment the user has in the course, so someone in two sections changes in
  // both.
  for (Json& enrollment : data_["enrollments"][courseId])
    if (enrollment["user_id"] == userId) enrollment["enrollment_state"] = state;
  rosterChanged_ = true;
}

void Simulator::gradeSubmission(const std::string& courseId, long long submissionId,
                                std::optional<long long> grader) {
  for (Json& submission : data_["submissions"][courseId]) {
    if (submission["id"] != submissionId) continue;
    // Read before the grade is overwritten, as the log entry below records the old one.
    const Json before = submission.value("grade", Json());
    submission["workflow_state"] = "graded";
    submission["grade"] = "A";
    submission["score"] = 10.0;
    submission["grade_matches_current_submission"] = true;
    submission["graded_at"] = nowIso8601();
    // Without a grader the id is the negative assignment id, which marks grading by a process and
    // not a person. The log entry then has a null grader.
    submission["grader_id"] =
        grader ? Json(*grader) : Json(-submission["assignment_id"].get<long long>());
    submissionsGraded_ = true;
    Json& log = data_["grade_changes"][courseId];
    // Numbered by its place and appended, which keeps the log oldest first. It takes the
    // submission's own graded_at, so the two times agree.
    log.push_back(Json{{"id", "gc-" + std::to_string(log.size() + 1)},
                       {"created_at", submission["graded_at"]},
                       {"event_type", "grade_change"},
                       {"grade_before", before},
                       {"grade_after", "A"},
                       {"excused_before", false},
                       {"excused_after", false},
                       {"links", Json{{"assignment", submission["assignment_id"]},
                                      {"course", std::atoll(courseId.c_str())},
                                      {"student", submission["user_id"]},
                                      {"grader", grader ? Json(*grader) : Json()},
                                      {"page_view", nullptr}}}});
  }
}

void Simulator::submit(const std::string& courseId, Json submission) {
  submission["workflow_state"] = "submitted";
  submission["submitted_at"] = nowIso8601();
  // Done for new attempts as well, and before the submission is moved into the table.
  giveGradingPage(courseId, submission);
  Json& all = data_["submissions"][courseId];
  for (Json& existing : all) {
    // The same id means a new attempt, which replaces the old record in its place, so the id order
    // is kept.
    if (existing["id"] == submission["id"]) {
      // A new attempt keeps the grade of the last (no longer its own) and an excuse.
      for (const char* kept : {"score", "grade", "excused", "graded_at", "grader_id"})
        if (existing.contains(kept)) submission[kept] = existing[kept];
      // With a kept score this is false, and needsGrading() then reports the new attempt as
      // waiting. Without a score it is true, and the missing score alone makes it wait.
      submission["grade_matches_current_submission"] = submission.value("score", Json()).is_null();
      existing = std::move(submission);
      return;
    }
  }
  // The table stays in id order, the order Canvas lists submissions in.
  auto at = std::find_if(all.begin(), all.end(), [&](const Json& existing) {
    return existing["id"].get<long long>() > submission["id"].get<long long>();
  });
  all.insert(at, std::move(submission));
}

void Simulator::setRateLimit(std::optional<RateLimit> limit) {
  rateLimit_ = limit;
  // Restarts the clock, so that the time before the limit was set does not count as leaking.
  leakedAtUs_ = g_get_monotonic_time();
}

// Returns copies in order of arrival, out of the requests still held after older ones were
// dropped.
std::vector<RecordedRequest> Simulator::requestsTo(const std::string& pathPrefix) const {
  std::vector<RecordedRequest> out;
  for (const auto& r : requests_)
    if (r.path.rfind(pathPrefix, 0) == 0) out.push_back(r);
  return out;
}

void Simulator::route(const std::string& method, const std::string& path, Route route) {
  // Setting the same method and path again replaces the earlier route.
  routes_[method + " " + path] = std::move(route);
}

long long Simulator::putFile(const std::string& courseId, const std::string& fileName,
                             const std::string& contents, const std::string& updatedAt,
                             long long folderId, bool replace, const std::string& contentType) {
  Json& files = data_["files"][courseId];
  if (!files.is_array()) files = Json::array();
  // Looks in the target folder alone: the same name in another folder is a different file.
  auto present = [&](const std::string& name) {
    for (const Json& f : files)
      if (f.value("display_name", "") == name && f.value("folder_id", kDefaultFolder) == folderId)
        return true;
    return false;
  };
  // A file a blueprint course locks is not overwritten: Canvas saves the upload beside it.
  std::string savedAs = fileName;
  if (replace && blueprintLocked_.count(courseId + "/" + fileName) && present(fileName)) {
    // From here on the upload is an addition, so the loop below keeps the locked file.
    replace = false;
    const std::size_t dot = fileName.rfind('.');
    const std::string stem = fileName.substr(0, dot), extension = fileName.substr(dot);
    // Tries numbers until one is free: with data.json taken the upload becomes data-1.json, and
    // with that taken too, data-2.json.
    for (int n = 1; present(savedAs); ++n) savedAs = stem + "-" + std::to_string(n) + extension;
  }
  // Overwriting gives the file a new id, as Canvas does.
  Json kept = Json::array();
  // The overwrite carries the replaced file's lock and hidden state over, as Canvas does.
  bool locked = false, hidden = false;
  for (Json& f : files) {
    // Keeps everything unless replacing is wanted and both name and folder match.
    if (!replace || f.value("display_name", "") != fileName ||
        f.value("folder_id", kDefaultFolder) != folderId) {
      kept.push_back(f);
    } else {
      locked = f.value("locked", false);
      hidden = f.value("hidden", false);
    }
  }
  // The counter only goes up, so the id of a replaced or deleted file is not given out again.
  long long id = data_["next_file_id"].get<long long>();
  data_["next_file_id"] = id + 1;
  std::string uuid = randomToken();
  Json record = Json::object();
  record["id"] = id;
  record["uuid"] = uuid;
  record["folder_id"] = folderId;
  record["display_name"] = savedAs;
  record["filename"] = savedAs;
  record["upload_status"] = "success";
  record["content-type"] = contentType;
  // The new id and uuid make a new address, so one held for the replaced file stops working.
  record["url"] = fileUrl(id, uuid);
  record["size"] = contents.size();
  record["created_at"] = updatedAt;
  record["updated_at"] = updatedAt;
  record["modified_at"] = updatedAt;
  record["locked"] = locked;
  record["hidden"] = hidden;
  record["mime_class"] = "file";
  // The newest file goes first in the course's list.
  kept.insert(kept.begin(), record);
  files = kept;
  data_["file_contents"][std::to_string(id)] = contents;
  // Starts the listing lag. Files that came with the data set have no such time and are listed at
  // once.
  storedAtUs_[id] = g_get_monotonic_time();
  return id;
}

bool Simulator::listed(long long fileId) const {
  auto stored = storedAtUs_.find(fileId);
  return stored == storedAtUs_.end() ||
         g_get_monotonic_time() - stored->second >= static_cast<long long>(listingLagMs_) * 1000;
}

std::string Simulator::fileContents(const std::string& courseId, const std::string& fileName,
                                    std::optional<long long> folderId) const {
  if (!data_["files"].contains(courseId)) return {};
  const Json* newest = nullptr;
  auto key = [](const Json& f) {
    // Orders by time and then by id, so of two files updated at the same moment the one stored
    // later wins.
    return std::make_pair(f.value("updated_at", ""), f["id"].get<long long>());
  };
  for (const Json& f : data_["files"][courseId]) {
    if (f.value("filename", "") != fileName) continue;
    // Without a folder given, files in all folders compete and the newest is taken.
    if (folderId && f.value("folder_id", kDefaultFolder) != *folderId) continue;
    if (!newest || key(*newest) < key(f)) newest = &f;
  }
  return newest ? data_["file_contents"].value(std::to_string((*newest)["id"].get<long long>()), "")
                : std::string();
}

void Simulator::deleteFiles(const std::string& courseId, const std::string& fileName) {
  // Returns early so that asking for an unknown course does not leave an empty entry behind.
  if (!data_["files"].contains(courseId)) return;
  Json kept = Json::array();
  for (Json& f : data_["files"][courseId])
    if (f.value("filename", "") != fileName) kept.push_back(std::move(f));
  data_["files"][courseId] = std::move(kept);
}

void Simulator::deleteFolder(long long folderId) {
  // Remembered, so that startUpload() answers 404 when an upload names this folder later.
  deletedFolders_.push_back(folderId);
  for (auto& [course, files] : data_["files"].items()) {
    Json kept = Json::array();
    for (Json& f : files)
      if (f.value("folder_id", kDefaultFolder) != folderId) kept.push_back(std::move(f));
    files = std::move(kept);
  }
}

std::size_t Simulator::fileCount(const std::string& courseId, const std::string& fileName) const {
  if (!data_["files"].contains(courseId)) return 0;
  std::size_t count = 0;
  // Adds 1 for each match, whatever its folder, so copies in several folders are all counted.
  for (const Json& f : data_["files"][courseId]) count += f.value("filename", "") == fileName;
  return count;
}

}  // namespace canvas_sim
