// Calls the engine's native plugins from coroutines.
#pragma once

#include <glib.h>

#include <coroutine>
#include <memory>
#include <string>

#include "app/platform/gobject_ptr.h"
#include "app/platform/platform_services.h"
#include "app/platform/plugin_host.h"
#include "app/platform/task.h"

namespace gradeloom {

class PluginChannel {
 public:
  PluginChannel(std::shared_ptr<PluginHost> host, std::string pluginName)
      : host_(std::move(host)), pluginName_(std::move(pluginName)) {}

  // Calls `method` with `args` (may be floating or null); completes with the result (may be
  // null) or fails with StorageError carrying the plugin's message.
  Task<GVariantPtr> invoke(std::string method, GVariant* args);

 private:
  std::shared_ptr<PluginHost> host_;
  std::string pluginName_;
};

// The secure key store through the secure storage plugin.
class PluginSecureStore : public SecureStore {
 public:
  PluginSecureStore(std::shared_ptr<PluginHost> host, std::string pluginName);
  Task<std::optional<std::string>> read(std::string key) override;
  Task<void> write(std::string key, std::string value) override;
  Task<void> remove(std::string key) override;

 private:
  PluginChannel channel_;
};

// The URL launcher through the URL launcher plugin.
class PluginUrlLauncher : public UrlLauncher {
 public:
  PluginUrlLauncher(std::shared_ptr<PluginHost> host, std::string pluginName);
  Task<bool> launch(std::string url) override;

 private:
  PluginChannel channel_;
};

}  // namespace gradeloom
