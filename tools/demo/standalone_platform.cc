/*
 * Fills the shared platform() services for a process that runs without the program's shell. The
 * constructor registers two native plugins in its own registry, then installs the services that
 * reach them by name. An instance must outlive the code using those services, and two should not
 * overlap, since destroying one clears the services for both.
 */
#include "tools/demo/standalone_platform.h"

#include <memory>

#include "app/engine_plugin_host.h"
#include "app/platform/json_file_store.h"
#include "app/platform/platform_services.h"
#include "app/platform/plugin_channel.h"
#include "app/platform/xdg_paths.h"
#include "engine/plugin_names.h"
#include "engine/plugins/secure_storage/secure_storage_plugin.h"
#include "engine/plugins/url_launcher/url_launcher_plugin.h"

namespace gradeloom {

namespace {
// The registrar is freed as soon as the registration function returns.
void registerPlugin(GlPluginRegistry* registry, const char* name,
                    void (*registration)(GlPluginRegistrar*)) {
  GlPluginRegistrar* registrar = gl_plugin_registry_get_registrar_for_plugin(registry, name);
  registration(registrar);
  gl_plugin_registrar_free(registrar);
}
}  // namespace

StandalonePlatform::StandalonePlatform() : registry_(gl_plugin_registry_new()) {
  registerPlugin(registry_, SECURE_STORAGE_PLUGIN_NAME,
                 secure_storage_plugin_register_with_registrar);
  registerPlugin(registry_, URL_LAUNCHER_PLUGIN_NAME, url_launcher_plugin_register_with_registrar);
  platform().paths = std::make_unique<XdgPaths>();
  platform().keyValueStore = std::make_unique<JsonFileStore>();
  // One host, shared by the two plugin-backed services below.
  auto plugins = std::make_shared<EnginePluginHost>(registry_);
  platform().secureStore = std::make_unique<PluginSecureStore>(plugins, SECURE_STORAGE_PLUGIN_NAME);
  platform().urlLauncher = std::make_unique<PluginUrlLauncher>(plugins, URL_LAUNCHER_PLUGIN_NAME);
}

StandalonePlatform::~StandalonePlatform() {
  // Drops the services, and their hold on the host that was given registry_, before the registry
  // goes away.
  platform() = PlatformServices{};
  gl_plugin_registry_free(registry_);
}

}  // namespace gradeloom
