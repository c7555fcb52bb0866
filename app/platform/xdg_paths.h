// The XDG implementation of PathProvider: the application-support directory is
// $XDG_DATA_HOME (or $HOME/.local/share when that is unset or empty) joined with the
// application id; the cache folder is $XDG_CACHE_HOME (or $HOME/.cache) joined with it.
#pragma once

#include "app/platform/platform_services.h"

namespace gradeloom {

class XdgPaths : public PathProvider {
 public:
  Task<std::string> applicationSupportDirectory() override;
  Task<std::string> cacheDirectory() override;
  Task<std::optional<std::string>> documentsDirectory() override;
};

// The directory path only, without creating it.
std::string applicationSupportPath();

}  // namespace gradeloom
