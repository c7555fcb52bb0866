#include "engine/plugins/url_launcher/url_launcher_plugin.h"

#include <gtk/gtk.h>

#include <cstring>

namespace {

// The window the user is working in: the application's active window, or else the toplevel
// that has the focus, or else any shown one. The browser opens for it (startup notification,
// and on Wayland the activation token that lets it come in front).
GtkWindow* askingWindow() {
  GApplication* application = g_application_get_default();
  if (application && GTK_IS_APPLICATION(application))
    if (GtkWindow* active = gtk_application_get_active_window(GTK_APPLICATION(application)))
      return active;
  GList* toplevels = gtk_window_list_toplevels();
  GtkWindow* found = nullptr;
  for (GList* item = toplevels; item; item = item->next) {
    auto* window = GTK_WINDOW(item->data);
    if (!gtk_widget_get_visible(GTK_WIDGET(window)) ||
        gtk_window_get_window_type(window) != GTK_WINDOW_TOPLEVEL)
      continue;
    if (gtk_window_is_active(window)) {
      found = window;
      break;
    }
    if (!found) found = window;
  }
  g_list_free(toplevels);
  return found;
}

void handle(GlMethodCall* call, const char* method, GVariant* args, gpointer) {
  if (std::strcmp(method, "launch") != 0 || !args ||
      !g_variant_is_of_type(args, G_VARIANT_TYPE("(s)"))) {
    gl_method_call_respond_not_implemented(call);
    return;
  }
  const char* url = nullptr;
  g_variant_get(args, "(&s)", &url);
  GError* error = nullptr;
  const gboolean launched =
      gtk_show_uri_on_window(askingWindow(), url, gtk_get_current_event_time(), &error);
  if (error) {
    g_printerr("Could not open %s: %s\n", url, error->message);
    g_error_free(error);
  }
  gl_method_call_respond_success(call, g_variant_new("(b)", launched));
}

}  // namespace

void url_launcher_plugin_register_with_registrar(GlPluginRegistrar* registrar) {
  gl_plugin_registrar_set_method_handler(registrar, handle, nullptr, nullptr);
}
