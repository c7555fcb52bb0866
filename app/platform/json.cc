#include "app/platform/json.h"

#include "app/platform/errors.h"

namespace gradeloom {

namespace {
const Json& nullJson() {
  static const Json value = nullptr;
  return value;
}
}  // namespace

Json parseJson(const std::string& text) {
  try {
    return Json::parse(text);
  } catch (const Json::exception& e) {
    throw FormatError(std::string("Invalid JSON: ") + e.what());
  }
}

std::string compactJson(const Json& value) { return value.dump(); }

const Json& member(const Json& object, const std::string& key) {
  if (!object.is_object()) return nullJson();
  auto found = object.find(key);
  return found == object.end() ? nullJson() : *found;
}

std::string textForm(const Json& value) {
  if (value.is_null()) return "null";
  if (value.is_string()) return value.get<std::string>();
  if (value.is_number_unsigned()) return std::to_string(value.get<std::uint64_t>());
  if (value.is_number_integer()) return std::to_string(value.get<std::int64_t>());
  return value.dump();
}

std::string textForm(const Json& object, const std::string& key) {
  return textForm(member(object, key));
}

std::string requiredText(const Json& object, const std::string& key) {
  const Json& value = member(object, key);
  if (!value.is_string()) throw FormatError("\"" + key + "\" must be a string");
  return value.get<std::string>();
}

std::string textOrDefault(const Json& object, const std::string& key, const std::string& fallback) {
  const Json& value = member(object, key);
  if (value.is_null()) return fallback;
  if (!value.is_string()) throw FormatError("\"" + key + "\" must be a string or null");
  return value.get<std::string>();
}

std::optional<std::string> optionalText(const Json& object, const std::string& key) {
  const Json& value = member(object, key);
  if (value.is_null()) return std::nullopt;
  if (!value.is_string()) throw FormatError("\"" + key + "\" must be a string or null");
  return value.get<std::string>();
}

DateTime requiredDateTime(const Json& object, const std::string& key) {
  std::string text = requiredText(object, key);
  auto parsed = DateTime::parseIso8601(text);
  if (!parsed) throw FormatError("\"" + key + "\" is not an ISO 8601 date-time: " + text);
  return *parsed;
}

const Json& requireObject(const Json& value, const std::string& what) {
  if (!value.is_object()) throw FormatError(what + " must be a JSON object");
  return value;
}

const Json& requireArray(const Json& value, const std::string& what) {
  if (!value.is_array()) throw FormatError(what + " must be a JSON array");
  return value;
}

}  // namespace gradeloom
