// A staff member's claim on one student (no grader: the claim was released).
#pragma once

#include <optional>
#include <string>

#include "app/platform/json.h"
#include "app/state/canvas_api/ids.h"

namespace gradeloom {

struct StudentGrading {
  // The kind of id it is stored under.
  using Key = UserId;

  UserId studentId;
  std::optional<UserId> graderId;
  // The id it is stored under.
  const Key& key() const { return studentId; }
  // Members this version does not know, written back unchanged (null: none).
  Json otherMembers;

  StudentGrading() = default;
  explicit StudentGrading(UserId studentId, std::optional<UserId> graderId = std::nullopt)
      : studentId(std::move(studentId)), graderId(std::move(graderId)) {}

  static StudentGrading fromJson(const Json& json);
  Json toJson() const;
  bool operator==(const StudentGrading&) const = default;
  // The same student/group and grader, whatever other members either carries.
  bool sameSetting(const StudentGrading& other) const {
    return studentId == other.studentId && graderId == other.graderId;
  }
};

}  // namespace gradeloom
