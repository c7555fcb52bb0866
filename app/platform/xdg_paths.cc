#include "app/platform/xdg_paths.h"

#include <glib.h>
#include <glib/gstdio.h>

#include <cerrno>
#include <cstring>

#include "app/platform/errors.h"

namespace gradeloom {

std::string applicationSupportPath() {
  const char* dataHome = g_getenv("XDG_DATA_HOME");
  std::string base;
  if (dataHome && *dataHome) {
    base = dataHome;
  } else {
    const char* home = g_getenv("HOME");
    base = std::string(home && *home ? home : g_get_home_dir()) + "/.local/share";
  }
  return base + "/" + GRADELOOM_APP_ID;
}

Task<std::string> XdgPaths::applicationSupportDirectory() {
  std::string path = applicationSupportPath();
  if (g_mkdir_with_parents(path.c_str(), 0700) != 0)
    throw StorageError("Cannot create " + path + ": " + std::strerror(errno));
  co_return path;
}

Task<std::optional<std::string>> XdgPaths::documentsDirectory() {
  const char* dir = g_get_user_special_dir(G_USER_DIRECTORY_DOCUMENTS);
  if (dir && *dir) co_return std::string(dir);
  co_return std::nullopt;
}

}  // namespace gradeloom
