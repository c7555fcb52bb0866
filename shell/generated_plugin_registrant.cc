/*
 * Gives each native plugin a registrar obtained from the engine view under that plugin's name.
 * Each registrar is used for a single register call and freed right after it, before the next
 * plugin's turn.
 */
#include "shell/generated_plugin_registrant.h"

#include "engine/plugins/secure_storage/secure_storage_plugin.h"
#include "engine/plugins/url_launcher/url_launcher_plugin.h"

void register_plugins(GlEngineView* registry) {
  GlPluginRegistrar* secure_storage =
      gl_engine_view_get_registrar_for_plugin(registry, SECURE_STORAGE_PLUGIN_NAME);
  secure_storage_plugin_register_with_registrar(secure_storage);
  gl_plugin_registrar_free(secure_storage);

  GlPluginRegistrar* url_launcher =
      gl_engine_view_get_registrar_for_plugin(registry, URL_LAUNCHER_PLUGIN_NAME);
  url_launcher_plugin_register_with_registrar(url_launcher);
  gl_plugin_registrar_free(url_launcher);
}
