/*
 * Turns each plugin call into an asynchronous libsecret request and answers it from that request's
 * completion callback. The call object travels as the callback's user data, so nothing is kept
 * between calls and several may be under way at once. Each path through the handler and the
 * callbacks answers its call exactly once.
 */
#include "engine/plugins/secure_storage/secure_storage_plugin.h"

#include <libsecret/secret.h>

#include <cstring>
#include <string>

namespace {

const SecretSchema* schema() { return secure_storage_plugin_schema(); }

}  // namespace

const SecretSchema* secure_storage_plugin_schema(void) {
  // Secrets are matched by schema name as well as by key, so a changed name would leave those
  // already stored unfound. Static, so the returned pointer stays valid.
  static const SecretSchema value = {
      "org.gradeloom.Gradeloom.SecureStorage",
      SECRET_SCHEMA_NONE,
      {{"key", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
      0,
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      nullptr};
  return &value;
}

namespace {

void onLookup(GObject*, GAsyncResult* result, gpointer data) {
  auto* call = static_cast<GlMethodCall*>(data);
  GError* error = nullptr;
  gchar* value = secret_password_lookup_finish(result, &error);
  if (error) {
    gl_method_call_respond_error(call, error->message);
    g_error_free(error);
    return;
  }
  // A key with no secret gives a null value, which "m" packs as nothing: the read succeeds with an
  // empty maybe rather than failing. The variant copies the string, so it can be freed before the
  // answer is sent.
  GVariant* answer = g_variant_new("(ms)", value);
  secret_password_free(value);
  gl_method_call_respond_success(call, answer);
}

void onStore(GObject*, GAsyncResult* result, gpointer data) {
  auto* call = static_cast<GlMethodCall*>(data);
  GError* error = nullptr;
  if (!secret_password_store_finish(result, &error)) {
    gl_method_call_respond_error(call, error ? error->message : "Cannot store the secret");
    if (error) g_error_free(error);
    return;
  }
  gl_method_call_respond_success(call, nullptr);
}

void onClear(GObject*, GAsyncResult* result, gpointer data) {
  auto* call = static_cast<GlMethodCall*>(data);
  GError* error = nullptr;
  // The return value is ignored because false without an error means only that nothing matched;
  // deleting an absent key therefore succeeds.
  secret_password_clear_finish(result, &error);
  if (error) {
    gl_method_call_respond_error(call, error->message);
    g_error_free(error);
    return;
  }
  gl_method_call_respond_success(call, nullptr);
}

// Only the asynchronous libsecret calls: a stuck keyring daemon must not freeze the window.
void handle(GlMethodCall* call, const char* method, GVariant* args, gpointer) {
  // The argument type is checked before unpacking, since g_variant_get requires a matching format.
  // A known method with the wrong arguments is answered as not implemented.
  if (std::strcmp(method, "read") == 0 && args &&
      g_variant_is_of_type(args, G_VARIANT_TYPE("(s)"))) {
    const char* key = nullptr;
    // "&s" borrows the string from args, so it is not freed here.
    g_variant_get(args, "(&s)", &key);
    secret_password_lookup(schema(), nullptr, onLookup, call, "key", key, nullptr);
  } else if (std::strcmp(method, "write") == 0 && args &&
             g_variant_is_of_type(args, G_VARIANT_TYPE("(ss)"))) {
    const char* key = nullptr;
    const char* value = nullptr;
    g_variant_get(args, "(&s&s)", &key, &value);
    // The label is what keyring managers display: key "token" shows as "Gradeloom: token". Lookups
    // go by the attribute, not the label.
    std::string label = std::string("Gradeloom: ") + key;
    secret_password_store(schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), value, nullptr,
                          onStore, call, "key", key, nullptr);
  } else if (std::strcmp(method, "delete") == 0 && args &&
             g_variant_is_of_type(args, G_VARIANT_TYPE("(s)"))) {
    const char* key = nullptr;
    g_variant_get(args, "(&s)", &key);
    secret_password_clear(schema(), nullptr, onClear, call, "key", key, nullptr);
  } else {
    gl_method_call_respond_not_implemented(call);
  }
}

}  // namespace

void secure_storage_plugin_register_with_registrar(GlPluginRegistrar* registrar) {
  gl_plugin_registrar_set_method_handler(registrar, handle, nullptr, nullptr);
}
