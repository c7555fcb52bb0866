// Canvas ids, one type per kind of object: a course id cannot be passed where a user id is
// wanted. An id holds Canvas's text form (a JSON integer becomes its decimal digits). Either
// way the change is said: an id gives its text by `text()` (or when printed or joined to a
// text), and a text held in a string becomes an id only by naming its kind (a literal written
// in the code may stand for any kind).
#pragma once

#include <compare>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <utility>

#include "app/platform/json.h"

namespace gradeloom {

template <typename Kind>
class Id {
 public:
  Id() = default;
  explicit Id(std::string text) : text_(std::move(text)) {}
  Id(const char* text) : text_(text) {}  // NOLINT: a literal is an id of the kind wanted

  const std::string& text() const { return text_; }
  bool empty() const { return text_.empty(); }

  auto operator<=>(const Id&) const = default;
  bool operator==(const Id&) const = default;
  friend std::ostream& operator<<(std::ostream& out, const Id& id) { return out << id.text_; }
  friend std::string operator+(const std::string& text, const Id& id) { return text + id.text_; }
  friend std::string operator+(const Id& id, const std::string& text) { return id.text_ + text; }

 private:
  std::string text_;
};

using CourseId = Id<struct CourseIdKind>;
using UserId = Id<struct UserIdKind>;
using AssignmentId = Id<struct AssignmentIdKind>;
using GroupId = Id<struct GroupIdKind>;
using FileId = Id<struct FileIdKind>;
using SectionId = Id<struct SectionIdKind>;

// Stored in JSON as their text; read from text or from Canvas's integers.
template <typename Kind>
void to_json(Json& json, const Id<Kind>& id) {  // NOLINT: nlohmann's name
  json = id.text();
}
template <typename Kind>
void from_json(const Json& json, Id<Kind>& id) {  // NOLINT: nlohmann's name
  id = Id<Kind>(textForm(json));
}

}  // namespace gradeloom

template <typename Kind>
struct std::hash<gradeloom::Id<Kind>> {
  std::size_t operator()(const gradeloom::Id<Kind>& id) const noexcept {
    return std::hash<std::string>()(id.text());
  }
};
