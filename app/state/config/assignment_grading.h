// The grading arrangement of one assignment.
#pragma once

#include <optional>
#include <string>

#include "app/platform/json.h"
#include "app/state/canvas_api/ids.h"
#include "app/state/config/grading.h"

namespace gradeloom {

struct AssignmentGrading {
  // The kind of id it is stored under.
  using Key = AssignmentId;

  AssignmentId assignmentId;
  // The id it is stored under.
  const Key& key() const { return assignmentId; }
  Grading grading = Grading::undefined;
  std::optional<UserId> graderId;  // for `single` only
  // Members this version does not know, written back unchanged (null: none).
  Json otherMembers;

  AssignmentGrading() = default;
  AssignmentGrading(AssignmentId assignmentId, Grading grading,
                    std::optional<UserId> graderId = std::nullopt)
      : assignmentId(std::move(assignmentId)), grading(grading), graderId(std::move(graderId)) {}

  static AssignmentGrading fromJson(const Json& json);
  Json toJson() const;
  bool operator==(const AssignmentGrading&) const = default;
  // The same assignment and arrangement, whatever other members either carries.
  bool sameSetting(const AssignmentGrading& other) const {
    return assignmentId == other.assignmentId && grading == other.grading &&
           graderId == other.graderId;
  }
};

// The grader id member of a configuration entry: absent when missing or null, otherwise its
// text form (a number 42 gives "42").
std::optional<UserId> readGraderId(const Json& entry);
Json graderIdJson(const std::optional<UserId>& graderId);

}  // namespace gradeloom
