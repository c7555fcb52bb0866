// The application library's entry point, run by the engine inside the shell's window.
#include <gtkmm.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/engine_plugin_host.h"
#include "app/gradeloom.h"
#include "app/platform/application_notifier.h"
#include "app/platform/json_file_store.h"
#include "app/platform/platform_services.h"
#include "app/platform/plugin_channel.h"
#include "app/platform/process_memory.h"
#include "app/platform/translation.h"
#include "app/platform/xdg_paths.h"
#include "engine/engine_host.h"
#include "engine/plugin_names.h"

namespace gradeloom {

namespace {

// Sets up the services that the rest of the program reaches through platform(). The registry is
// kept as a plain pointer and must outlive them.
void registerPlatformServices(GlPluginRegistry* registry) {
  // Shared, because the URL launcher's factory holds its own copy after this function has
  // returned.
  auto plugins = std::make_shared<EnginePluginHost>(registry);
  registerPlatformService("XdgPaths", [] { platform().paths = std::make_unique<XdgPaths>(); });
  registerPlatformService("JsonFileStore",
                          [] { platform().keyValueStore = std::make_unique<JsonFileStore>(); });
  registerPlatformService("PluginUrlLauncher", [plugins] {
    platform().urlLauncher = std::make_unique<PluginUrlLauncher>(plugins, URL_LAUNCHER_PLUGIN_NAME);
  });
  registerPlatformService("ApplicationNotifier",
                          [] { platform().notifier = std::make_unique<ApplicationNotifier>(); });
  // Assigned directly, unlike the services above, which are registered by name with a factory.
  platform().secureStore = std::make_unique<PluginSecureStore>(plugins, SECURE_STORAGE_PLUGIN_NAME);
}

// The root goes into the engine's container; the arguments are not used.
void main(const std::vector<std::string>& /*arguments*/, const GlEngineHost& host) {
  Gtk::Container* container = Glib::wrap(host.container);
  // The bundle keeps its translations beside its assets.
  setUpTranslations(std::string(host.assets_dir) + "/../locale");
  // Created after the translations are set up, because its constructor already builds translated
  // texts, such as the menu's check button label. The container owns the managed root.
  auto* root = Gtk::manage(new Gradeloom(host.assets_dir, std::make_unique<MainLoopScheduler>()));
  container->add(*root);
  root->show();
}

}  // namespace

}  // namespace gradeloom

// C linkage and default visibility keep the symbol's plain name visible outside the library. The
// gtkmm internals must be initialised before the first Glib::wrap, which gradeloom::main calls.
extern "C" __attribute__((visibility("default"))) void gradeloom_app_run(const GlEngineHost* host) {
  gradeloom::returnBigBuffersAtOnce();
  Gtk::Main::init_gtkmm_internals();
  gradeloom::registerPlatformServices(host->registry);
  std::vector<std::string> arguments;
  // The array ends with a null pointer; a null array counts as no arguments.
  for (char** argument = host->arguments; argument && *argument; ++argument)
    arguments.emplace_back(*argument);
  gradeloom::main(arguments, *host);
}
