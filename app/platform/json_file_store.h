// The key-value store as a small JSON file in the application-support directory. Keys are
// kept under the prefix "gradeloom." on disk; every change rewrites the file atomically.
#pragma once

#include <optional>

#include "app/platform/json.h"
#include "app/platform/platform_services.h"

namespace gradeloom {

// The stored values of a settings file's text: a JSON object. Fails with FormatError.
inline Json readSettings(const std::string& text) {
  return requireObject(parseJson(text), "The settings");
}

class JsonFileStore : public KeyValueStore {
 public:
  static constexpr const char* kFileName = "settings.json";
  static constexpr const char* kKeyPrefix = "gradeloom.";

  Task<std::optional<std::string>> getString(std::string key) override;
  Task<void> setString(std::string key, std::string value) override;
  Task<void> remove(std::string key) override;

 private:
  Task<void> load();
  Task<void> save();
  std::optional<Json> values_;
};

}  // namespace gradeloom
