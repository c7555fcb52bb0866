#include "engine/plugins/url_launcher/url_launcher_plugin.h"

#include <gio/gio.h>

#include <cstring>

namespace {

void onLaunched(GObject*, GAsyncResult* result, gpointer data) {
  auto* call = static_cast<GlMethodCall*>(data);
  GError* error = nullptr;
  gboolean launched = g_app_info_launch_default_for_uri_finish(result, &error);
  if (error) g_error_free(error);
  gl_method_call_respond_success(call, g_variant_new("(b)", launched));
}

void handle(GlMethodCall* call, const char* method, GVariant* args, gpointer) {
  if (std::strcmp(method, "launch") != 0 || !args ||
      !g_variant_is_of_type(args, G_VARIANT_TYPE("(s)"))) {
    gl_method_call_respond_not_implemented(call);
    return;
  }
  const char* url = nullptr;
  g_variant_get(args, "(&s)", &url);
  g_app_info_launch_default_for_uri_async(url, nullptr, nullptr, onLaunched, call);
}

}  // namespace

void url_launcher_plugin_register_with_registrar(GlPluginRegistrar* registrar) {
  gl_plugin_registrar_set_method_handler(registrar, handle, nullptr, nullptr);
}
