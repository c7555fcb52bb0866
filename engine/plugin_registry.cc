/*
 * Keeps one handler per plugin name and carries each call from the caller to that handler and its
 * answer back. Invoking a method allocates a call object that holds the caller's callback; the
 * handler owns it until it responds, at once or later. Both kinds of answer run the callback and
 * then free the call, so a call must not be touched after it is answered.
 */
#include "engine/plugin_registry.h"

#include <map>
#include <memory>
#include <string>

namespace {

struct Handler {
  GlMethodHandler handler = nullptr;
  gpointer data = nullptr;
  GDestroyNotify destroy = nullptr;
  // Runs when the registry is freed or the handler is replaced. A null data pointer is never
  // passed to destroy.
  ~Handler() {
    if (destroy && data) destroy(data);
  }
};

GQuark pluginErrorQuark() { return g_quark_from_static_string("gl-plugin-error"); }

}  // namespace

struct _GlPluginRegistry {
  std::map<std::string, std::unique_ptr<Handler>> handlers;
};

// Borrows the registry, so it may be freed before the registry but not used after it.
struct _GlPluginRegistrar {
  GlPluginRegistry* registry;
  std::string name;
};

struct _GlMethodCall {
  GlMethodResultCallback callback;
  gpointer user_data;
};

GlPluginRegistry* gl_plugin_registry_new(void) { return new _GlPluginRegistry(); }

void gl_plugin_registry_free(GlPluginRegistry* registry) { delete registry; }

GlPluginRegistrar* gl_plugin_registry_get_registrar_for_plugin(GlPluginRegistry* registry,
                                                               const char* plugin_name) {
  return new _GlPluginRegistrar{registry, plugin_name};
}

void gl_plugin_registrar_free(GlPluginRegistrar* registrar) { delete registrar; }

void gl_plugin_registrar_set_method_handler(GlPluginRegistrar* registrar, GlMethodHandler handler,
                                            gpointer handler_data, GDestroyNotify destroy) {
  auto entry = std::make_unique<Handler>();
  entry->handler = handler;
  entry->data = handler_data;
  entry->destroy = destroy;
  // A second registration under the same name replaces the first, whose data is destroyed here.
  registrar->registry->handlers[registrar->name] = std::move(entry);
}

namespace {
// Holds its own copy of the message, which must last until the main loop gets to it.
struct PendingError {
  GlMethodCall* call;
  std::string message;
};

gboolean deliverError(gpointer data) {
  std::unique_ptr<PendingError> pending(static_cast<PendingError*>(data));
  gl_method_call_respond_error(pending->call, pending->message.c_str());
  return G_SOURCE_REMOVE;
}
}  // namespace

void gl_plugin_registry_invoke_method(GlPluginRegistry* registry, const char* plugin_name,
                                      const char* method, GVariant* args,
                                      GlMethodResultCallback callback, gpointer user_data) {
  // Sinks a floating reference and holds it while the handler runs. A handler that needs the
  // arguments after it returns must take its own reference.
  if (args) g_variant_ref_sink(args);
  auto* call = new _GlMethodCall{callback, user_data};
  Handler* handler = nullptr;
  if (registry) {
    auto found = registry->handlers.find(plugin_name);
    if (found != registry->handlers.end()) handler = found->second.get();
  }
  if (handler) {
    handler->handler(call, method, args, handler->data);
  } else {
    g_idle_add(deliverError,
               new PendingError{call, std::string("No plugin registered as ") + plugin_name});
  }
  if (args) g_variant_unref(args);
}

void gl_method_call_respond_success(GlMethodCall* call, GVariant* result) {
  // Frees the call on return, after the callback has run.
  std::unique_ptr<_GlMethodCall> owned(call);
  // The result is released after the callback, which must take a reference to keep it.
  if (result) g_variant_ref_sink(result);
  call->callback(result, nullptr, call->user_data);
  if (result) g_variant_unref(result);
}

void gl_method_call_respond_error(GlMethodCall* call, const char* message) {
  std::unique_ptr<_GlMethodCall> owned(call);
  GError* error = g_error_new_literal(pluginErrorQuark(), 1, message);
  call->callback(nullptr, error, call->user_data);
  // The callback only borrows the error and must copy what it wants to keep.
  g_error_free(error);
}

void gl_method_call_respond_not_implemented(GlMethodCall* call) {
  gl_method_call_respond_error(call, "Method not implemented");
}
