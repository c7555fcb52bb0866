/*
 * Keeps text settings in memory as one JSON object, read from disk on first use and written back
 * whole after a change. The public methods await load() first, which leaves values_ filled, and
 * then work on that object. A file that cannot be read or parsed is set aside, and the store
 * starts empty.
 */
#include "app/platform/json_file_store.h"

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
  Json loaded = Json::object();
  // A catch handler may not contain co_await, so the message is carried out of it and handled
  // below.
  std::string failure;
  try {
    if (auto text = co_await readFile(path)) loaded = readSettings(*text);
  } catch (const FormatError& e) {
    failure = e.what();
  } catch (const StorageError& e) {
    failure = e.what();
  }
  if (!failure.empty()) {
    loaded = Json::object();
    co_await setAsideUnreadable(path, failure, "started without a stored host name");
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
  co_await save();
}

Task<void> JsonFileStore::remove(std::string key) {
  co_await load();
  // Nothing was erased, so the file needs no rewrite.
  if (values_->erase(kKeyPrefix + key) == 0) co_return;
  co_await save();
}

Task<void> JsonFileStore::save() {
  // Made before the first wait, so the text holds the values as they stood when save() began.
  std::string contents = compactJson(*values_);
  co_await writeFileAtomically(co_await storePath(), std::move(contents));
}

}  // namespace gradeloom
