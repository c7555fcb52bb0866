#include "app/platform/uri.h"

#include <glib.h>

#include "app/platform/errors.h"
#include "app/platform/gobject_ptr.h"
#include "app/platform/json.h"

namespace gradeloom {

std::string requireUri(const std::string& text, const std::string& what) {
  GErrorSlot error;
  GUriPtr parsed(g_uri_parse(text.c_str(), G_URI_FLAGS_ENCODED, error.out()));
  if (!parsed) throw FormatError(what + " is not an address: " + excerpt(error.message()));
  // GLib cannot write such an address back (it warns and gives nothing).
  const char* path = g_uri_get_path(parsed.get());
  if (!g_uri_get_host(parsed.get()) && path[0] == '/' && path[1] == '/')
    throw FormatError(what + " is not a usable address: " + excerpt(text));
  std::string printed = takeString(g_uri_to_string(parsed.get()));
  if (printed.empty()) throw FormatError(what + " is not a usable address: " + excerpt(text));
  return printed;
}

}  // namespace gradeloom
