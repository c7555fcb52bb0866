// Calls the engine's native plugins from coroutines.
#pragma once

#include <glib.h>

#include <coroutine>
#include <memory>
#include <string>

#include "app/platform/gobject_ptr.h"
#include "app/platform/platform_services.h"
#include "app/platform/task.h"
#include "engine/plugin_registry.h"

namespace gradeloom {

class PluginChannel {
 public:
  PluginChannel(GlPluginRegistry* registry, std::string pluginName)
      : registry_(registry), pluginName_(std::move(pluginName)) {}

  // Calls `method` with `args` (may be floating or null); completes with the result (may be
  // null) or fails with StorageError carrying the plugin's message.
  Task<GVariantPtr> invoke(std::string method, GVariant* args);

 private:
  GlPluginRegistry* registry_;
  std::string pluginName_;
};

// The secure key store through the secure storage plugin.
class PluginSecureStore : public SecureStore {
 public:
  explicit PluginSecureStore(GlPluginRegistry* registry);
  Task<std::optional<std::string>> read(std::string key) override;
  Task<void> write(std::string key, std::string value) override;
  Task<void> remove(std::string key) override;

 private:
  PluginChannel channel_;
};

// The URL launcher through the URL launcher plugin.
class PluginUrlLauncher : public UrlLauncher {
 public:
  explicit PluginUrlLauncher(GlPluginRegistry* registry);
  Task<bool> launch(std::string url) override;

 private:
  PluginChannel channel_;
};

}  // namespace gradeloom
