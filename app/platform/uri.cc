/*
 * Checks addresses by letting GLib parse them and write them out again. `requireUri` throws on a
 * text it cannot take, while `httpsUri` gives nothing when the authority has more in it than a
 * host and a port. Both work on the encoded form, so percent escapes are not decoded on the way.
 */
#include "app/platform/uri.h"

#include <glib.h>

#include "app/platform/errors.h"
#include "app/platform/gobject_ptr.h"
#include "app/platform/http.h"
#include "app/platform/json.h"

namespace gradeloom {

std::string requireUri(const std::string& text, const std::string& what) {
  GErrorSlot error;
  GUriPtr parsed(g_uri_parse(text.c_str(), G_URI_FLAGS_ENCODED, error.out()));
  if (!parsed) throw FormatError(what + " is not an address: " + excerpt(error.message()));
  // GLib cannot write such an address back (it warns and gives nothing).
  const char* path = g_uri_get_path(parsed.get());
  // With no host, a path like "//a/b" would read as the host "a" once written after the scheme.
  if (!g_uri_get_host(parsed.get()) && path[0] == '/' && path[1] == '/')
    throw FormatError(what + " is not a usable address: " + excerpt(text));
  std::string printed = takeString(g_uri_to_string(parsed.get()));
  if (printed.empty()) throw FormatError(what + " is not a usable address: " + excerpt(text));
  return printed;
}

std::optional<std::string> httpsUri(const std::string& authority, const std::string& path,
                                    const std::string& query) {
  // The host name must read back as exactly one host and port, and nothing else.
  GUriPtr parsed(g_uri_parse(("https://" + authority + "/").c_str(), G_URI_FLAGS_ENCODED, nullptr));
  // "me@host" shows up here as user info, "host/x" as a longer path and "host?x" as a query.
  if (!parsed || g_uri_get_userinfo(parsed.get()) || g_uri_get_query(parsed.get()) ||
      g_uri_get_fragment(parsed.get()) || std::string(g_uri_get_path(parsed.get())) != "/")
    return std::nullopt;
  const std::string host = g_uri_get_host(parsed.get()) ? g_uri_get_host(parsed.get()) : "";
  // A colon can belong to the host itself: GLib gives an IPv6 address without its brackets.
  if (host.empty() || host.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                             "0123456789.-:") != std::string::npos)
    return std::nullopt;
  // The port is -1 when none was given, which GLib takes as no port. After a host, the path must
  // be empty or start with "/".
  GUriPtr built(g_uri_build(G_URI_FLAGS_ENCODED, "https", nullptr, host.c_str(),
                            g_uri_get_port(parsed.get()), path.c_str(), query.c_str(), nullptr));
  return takeString(g_uri_to_string(built.get()));
}

}  // namespace gradeloom
