// JSON helpers for reading Canvas replies and our own files.
//
// The conversions name what the records need: the text form of an id, a required text, a text
// with a default, a date-time. Every failure is a FormatError naming the key.
#pragma once

#include <initializer_list>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "app/platform/date_time.h"

namespace gradeloom {

using Json = nlohmann::ordered_json;

// The limits of what parseJson accepts: deeper nesting or a longer text is a FormatError, so
// that no received text can exhaust the stack or hold the main loop for long.
inline constexpr std::size_t kMaxJsonDepth = 128;
inline constexpr std::size_t kMaxJsonBytes = 64u << 20;

// Parses JSON text in time linear in its length; a syntax error, nesting deeper than
// kMaxJsonDepth or a text longer than `maxBytes` becomes a FormatError. A member name that
// occurs twice in one object keeps its first place and its last value.
Json parseJson(const std::string& text, std::size_t maxBytes = kMaxJsonBytes);

// At most `limit` bytes of a received text for a message, marked when cut.
std::string excerpt(const std::string& text, std::size_t limit = 80);

// Appends a member to an object without looking for an existing one of that name: the caller
// knows the names are distinct. Keeps building large objects linear.
void appendMember(Json& object, std::string name, Json value);

// The members of `object` whose names are not in `known`, in order; null when there are none.
// Formats keep them so that members written by a newer version survive a rewrite.
Json otherMembers(const Json& object, std::initializer_list<std::string_view> known);
// Appends the members of `others` (null: none) whose names `object` does not have yet.
void appendOtherMembers(Json& object, const Json& others);

// Compact text with standard escapes (no spaces, no line breaks).
std::string compactJson(const Json& value);

// The member `key` of `object`, or null when it is missing.
const Json& member(const Json& object, std::string_view key);

// An integer gives its decimal digits, a string itself, null or absent "null", a boolean or a
// fraction its compact JSON text. An array or object is no id: FormatError.
std::string textForm(const Json& value);
std::string textForm(const Json& object, std::string_view key);

// Must be a string.
std::string requiredText(const Json& object, std::string_view key);

// A string gives itself; null or absent gives `fallback`; any other kind fails.
std::string textOrDefault(const Json& object, std::string_view key, const std::string& fallback);

// Absent or null gives nothing; otherwise must be a string.
std::optional<std::string> optionalText(const Json& object, std::string_view key);

// Must be a string holding an ISO 8601 date-time.
DateTime requiredDateTime(const Json& object, std::string_view key);

// Must be a JSON object (the message names what was expected).
const Json& requireObject(const Json& value, const std::string& what);
const Json& requireArray(const Json& value, const std::string& what);

}  // namespace gradeloom
