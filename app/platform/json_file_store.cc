#include "app/platform/json_file_store.h"

#include <cstdio>

#include "app/platform/errors.h"
#include "app/platform/files.h"

namespace gradeloom {

namespace {
Task<std::string> storePath() {
  co_return (co_await paths().applicationSupportDirectory()) + "/" + JsonFileStore::kFileName;
}
}  // namespace

Task<void> JsonFileStore::load() {
  if (values_) co_return;
  std::string path = co_await storePath();
  auto text = co_await readFile(path);
  Json loaded = Json::object();
  if (text) {
    try {
      loaded = parseJson(*text);
    } catch (const FormatError& e) {
      std::fprintf(stderr, "Ignoring unreadable settings file %s: %s\n", path.c_str(), e.what());
    }
    if (!loaded.is_object()) loaded = Json::object();
  }
  // Another call may have loaded while this one waited.
  if (!values_) values_ = std::move(loaded);
}

Task<std::optional<std::string>> JsonFileStore::getString(std::string key) {
  co_await load();
  const Json& value = member(*values_, kKeyPrefix + key);
  if (!value.is_string()) co_return std::nullopt;
  co_return value.get<std::string>();
}

Task<void> JsonFileStore::setString(std::string key, std::string value) {
  co_await load();
  (*values_)[kKeyPrefix + key] = value;
  std::string contents = compactJson(*values_);
  co_await writeFileAtomically(co_await storePath(), std::move(contents));
}

}  // namespace gradeloom
