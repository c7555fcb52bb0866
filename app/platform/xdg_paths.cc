/*
 * Works out the application's folders from the environment. `applicationSupportPath` only computes
 * a path, while the support and cache tasks also create theirs before returning it; the documents
 * folder is looked up and never created.
 */
#include "app/platform/xdg_paths.h"

#include <glib.h>
#include <glib/gstdio.h>

#include <cerrno>
#include <cstring>

#include "app/platform/errors.h"

namespace gradeloom {

namespace {

// $<variable>, or $HOME/<fallback> when that is unset or empty, joined with the application id.
std::string xdgFolder(const char* variable, const char* fallback) {
  const char* set = g_getenv(variable);
  std::string base;
  if (set && *set) {
    base = set;
  } else {
    const char* home = g_getenv("HOME");
    base = std::string(home && *home ? home : g_get_home_dir()) + "/" + fallback;
  }
  return base + "/" + GRADELOOM_APP_ID;
}

std::string created(std::string path) {
  // Missing parents are made too, open to the user alone. A folder that already exists counts as
  // success and keeps its mode.
  if (g_mkdir_with_parents(path.c_str(), 0700) != 0)
    throw StorageError("Cannot create " + path + ": " + std::strerror(errno));
  return path;
}

}  // namespace

std::string applicationSupportPath() { return xdgFolder("XDG_DATA_HOME", ".local/share"); }

Task<std::string> XdgPaths::applicationSupportDirectory() {
  co_return created(applicationSupportPath());
}

Task<std::string> XdgPaths::cacheDirectory() {
  co_return created(xdgFolder("XDG_CACHE_HOME", ".cache"));
}

Task<std::optional<std::string>> XdgPaths::documentsDirectory() {
  const char* dir = g_get_user_special_dir(G_USER_DIRECTORY_DOCUMENTS);
  // GLib gives null when no documents folder is set up for the user, so callers must handle the
  // empty result.
  if (dir && *dir) co_return std::string(dir);
  co_return std::nullopt;
}

}  // namespace gradeloom
