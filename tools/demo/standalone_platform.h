// The platform services of the program, wired up outside its window: the real settings files
// and the Secret Service and URL launcher through the native plugins. For tools and tests that
// run the state layer or the screens in a process of their own.
#pragma once

#include "engine/plugin_registry.h"

namespace gradeloom {

class StandalonePlatform {
 public:
  StandalonePlatform();
  ~StandalonePlatform();
  StandalonePlatform(const StandalonePlatform&) = delete;
  StandalonePlatform& operator=(const StandalonePlatform&) = delete;

  GlPluginRegistry* registry() const { return registry_; }

 private:
  GlPluginRegistry* registry_;
};

}  // namespace gradeloom
