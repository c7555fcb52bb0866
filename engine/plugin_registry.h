/* The engine's plugin registry: native plugins register a method handler under their name, and
 * the application library calls their methods by plugin and method name with GVariant
 * arguments. Calls are asynchronous; a handler answers each call exactly once. */
#pragma once

#include <glib.h>

G_BEGIN_DECLS

typedef struct _GlPluginRegistry GlPluginRegistry;
typedef struct _GlPluginRegistrar GlPluginRegistrar;
typedef struct _GlMethodCall GlMethodCall;

/* Called by a plugin for each call made to it. `args` may be NULL. */
typedef void (*GlMethodHandler)(GlMethodCall* call, const char* method, GVariant* args,
                                gpointer handler_data);

/* Receives the answer of a call: a result (NULL for none) or an error. */
typedef void (*GlMethodResultCallback)(GVariant* result, const GError* error, gpointer user_data);

GlPluginRegistry* gl_plugin_registry_new(void);
void gl_plugin_registry_free(GlPluginRegistry* registry);

/* A registrar for the named plugin; release it with gl_plugin_registrar_free. */
GlPluginRegistrar* gl_plugin_registry_get_registrar_for_plugin(GlPluginRegistry* registry,
                                                               const char* plugin_name);
void gl_plugin_registrar_free(GlPluginRegistrar* registrar);

/* Installs the plugin's handler; `destroy` frees `handler_data` with the registry. */
void gl_plugin_registrar_set_method_handler(GlPluginRegistrar* registrar, GlMethodHandler handler,
                                            gpointer handler_data, GDestroyNotify destroy);

/* Calls a plugin's method. `args` may be floating; it is sunk. An unknown plugin or method
 * answers with an error, on the next main-loop iteration. */
void gl_plugin_registry_invoke_method(GlPluginRegistry* registry, const char* plugin_name,
                                      const char* method, GVariant* args,
                                      GlMethodResultCallback callback, gpointer user_data);

/* Answers a call; `result` may be NULL or floating. Frees the call. */
void gl_method_call_respond_success(GlMethodCall* call, GVariant* result);
void gl_method_call_respond_error(GlMethodCall* call, const char* message);
void gl_method_call_respond_not_implemented(GlMethodCall* call);

G_END_DECLS
