/*
 * Turns the plugin host's callback interface into awaitable calls and builds the secret store and
 * the URL launcher on it. A call suspends its coroutine, passes the host a pointer to the awaiting
 * object, and resumes when the answer arrives. A plugin error surfaces as a StorageError from the
 * co_await, while each caller checks the type of the result it gets.
 */
#include "app/platform/plugin_channel.h"

#include "app/platform/errors.h"

namespace gradeloom {

namespace {

// Lives in the awaiting coroutine's frame, which must stay alive until the host answers, because
// the callback gets its bare address.
class MethodCall {
 public:
  MethodCall(PluginHost& host, const std::string& plugin, const std::string& method, GVariant* args)
      : host_(host), plugin_(plugin), method_(method), args_(args) {}

  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<> waiting) {
    // Stored before the call goes out, so the callback always finds a coroutine to resume.
    waiting_ = waiting;
    host_.invoke(plugin_, method_, args_, &MethodCall::onResult, this);
  }
  GVariantPtr await_resume() {
    if (failed_) throw StorageError(plugin_ + "." + method_ + ": " + error_);
    return std::move(result_);
  }

 private:
  static void onResult(GVariant* result, const GError* error, gpointer data) {
    auto* self = static_cast<MethodCall*>(data);
    if (error) {
      self->failed_ = true;
      self->error_ = error->message;
    } else if (result) {
      // Takes a reference of its own, so the result outlives the callback.
      self->result_.reset(g_variant_ref(result));
    }
    // Comes last: resuming lets the coroutine go on and destroy this object.
    self->waiting_.resume();
  }

  PluginHost& host_;
  std::string plugin_;
  std::string method_;
  GVariant* args_;
  std::coroutine_handle<> waiting_;
  GVariantPtr result_;
  bool failed_ = false;
  std::string error_;
};

}  // namespace

Task<GVariantPtr> PluginChannel::invoke(std::string method, GVariant* args) {
  co_return co_await MethodCall(*host_, pluginName_, method, args);
}

PluginSecureStore::PluginSecureStore(std::shared_ptr<PluginHost> host, std::string pluginName)
    : channel_(std::move(host), std::move(pluginName)) {}

Task<std::optional<std::string>> PluginSecureStore::read(std::string key) {
  GVariantPtr result = co_await channel_.invoke("read", g_variant_new("(s)", key.c_str()));
  // Checked before unpacking, because g_variant_get requires a matching type. "ms" is a string
  // that may be absent.
  if (!result || !g_variant_is_of_type(result.get(), G_VARIANT_TYPE("(ms)")))
    throw StorageError("The secure key store answered with an unexpected value");
  const char* value = nullptr;
  // The "&" borrows the text from result instead of copying it, so it is copied into a string
  // before result is released. An absent string leaves null, meaning no secret is stored.
  g_variant_get(result.get(), "(m&s)", &value);
  if (!value) co_return std::nullopt;
  co_return std::string(value);
}

Task<void> PluginSecureStore::write(std::string key, std::string value) {
  co_await channel_.invoke("write", g_variant_new("(ss)", key.c_str(), value.c_str()));
}

Task<void> PluginSecureStore::remove(std::string key) {
  co_await channel_.invoke("delete", g_variant_new("(s)", key.c_str()));
}

PluginUrlLauncher::PluginUrlLauncher(std::shared_ptr<PluginHost> host, std::string pluginName)
    : channel_(std::move(host), std::move(pluginName)) {}

Task<bool> PluginUrlLauncher::launch(std::string url) {
  GVariantPtr result = co_await channel_.invoke("launch", g_variant_new("(s)", url.c_str()));
  gboolean launched = FALSE;
  // A missing or differently typed answer leaves FALSE and counts as not opened; only a plugin
  // error throws.
  if (result && g_variant_is_of_type(result.get(), G_VARIANT_TYPE("(b)")))
    g_variant_get(result.get(), "(b)", &launched);
  co_return launched != FALSE;
}

}  // namespace gradeloom
