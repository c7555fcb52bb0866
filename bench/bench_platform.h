// The platform services for benchmarks that run the state object: settings files in a folder of
// their own and the token in memory (no keyring in a benchmark).
#pragma once

#include <glib.h>

#include <memory>
#include <optional>
#include <string>

#include "app/platform/json_file_store.h"
#include "app/platform/platform_services.h"
#include "app/platform/process_memory.h"
#include "app/platform/xdg_paths.h"

namespace gradeloom {

struct MemorySecureStore : SecureStore {
  std::optional<std::string> value;
  Task<std::optional<std::string>> read(std::string) override { co_return value; }
  Task<void> write(std::string, std::string v) override {
    value = std::move(v);
    co_return;
  }
  Task<void> remove(std::string) override {
    value.reset();
    co_return;
  }
};

inline void useBenchPlatform() {
  returnBigBuffersAtOnce();  // as the program does at start
  gchar* home = g_dir_make_tmp("gradeloom-bench-XXXXXX", nullptr);
  g_setenv("XDG_DATA_HOME", home, TRUE);
  g_setenv("XDG_CACHE_HOME", (std::string(home) + "/cache").c_str(), TRUE);
  g_free(home);
  platform().paths = std::make_unique<XdgPaths>();
  platform().keyValueStore = std::make_unique<JsonFileStore>();
  platform().secureStore = std::make_unique<MemorySecureStore>();
}

inline void runUntilDone(const bool& done) {
  while (!done) g_main_context_iteration(nullptr, TRUE);
}

}  // namespace gradeloom
