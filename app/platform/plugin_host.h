// What the application needs of the native plugins' host: calling a named plugin's method. The
// program's engine implements it (app/engine_plugin_host.h); the platform layer sees only this.
#pragma once

#include <glib.h>

#include <string>

namespace gradeloom {

class PluginHost {
 public:
  // Receives the answer of a call: a result (null for none) or an error.
  using ResultCallback = void (*)(GVariant* result, const GError* error, gpointer data);

  virtual ~PluginHost() = default;
  // Calls `method` of `plugin` with `args` (may be floating or null, and is sunk); answers once
  // through `callback`, from the main loop.
  virtual void invoke(const std::string& plugin, const std::string& method, GVariant* args,
                      ResultCallback callback, gpointer data) = 0;
};

}  // namespace gradeloom
