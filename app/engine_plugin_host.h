// The engine's plugin registry as the application's plugin host.
#pragma once

#include "app/platform/plugin_host.h"
#include "engine/plugin_registry.h"

namespace gradeloom {

class EnginePluginHost : public PluginHost {
 public:
  // The registry outlives every call made through this host.
  explicit EnginePluginHost(GlPluginRegistry* registry) : registry_(registry) {}
  void invoke(const std::string& plugin, const std::string& method, GVariant* args,
              ResultCallback callback, gpointer data) override {
    gl_plugin_registry_invoke_method(registry_, plugin.c_str(), method.c_str(), args, callback,
                                     data);
  }

 private:
  GlPluginRegistry* registry_;
};

}  // namespace gradeloom
