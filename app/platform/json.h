// JSON helpers for reading Canvas replies and our own files.
//
// The conversions name what the records need: the text form of an id, a required text, a text
// with a default, a date-time. Every failure is a FormatError naming the key.
#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

#include "app/platform/date_time.h"

namespace gradeloom {

using Json = nlohmann::ordered_json;

// Parses JSON text; a syntax error becomes a FormatError.
Json parseJson(const std::string& text);

// Compact text with standard escapes (no spaces, no line breaks).
std::string compactJson(const Json& value);

// The member `key` of `object`, or null when it is missing.
const Json& member(const Json& object, const std::string& key);

// An integer gives its decimal digits, a string itself, null or absent "null"; anything else
// its compact JSON text.
std::string textForm(const Json& value);
std::string textForm(const Json& object, const std::string& key);

// Must be a string.
std::string requiredText(const Json& object, const std::string& key);

// A string gives itself; null or absent gives `fallback`; any other kind fails.
std::string textOrDefault(const Json& object, const std::string& key, const std::string& fallback);

// Absent or null gives nothing; otherwise must be a string.
std::optional<std::string> optionalText(const Json& object, const std::string& key);

// Must be a string holding an ISO 8601 date-time.
DateTime requiredDateTime(const Json& object, const std::string& key);

// Must be a JSON object (the message names what was expected).
const Json& requireObject(const Json& value, const std::string& what);
const Json& requireArray(const Json& value, const std::string& what);

}  // namespace gradeloom
