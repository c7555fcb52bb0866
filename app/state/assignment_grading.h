// The grading arrangement of one assignment.
#pragma once

#include <optional>
#include <string>

#include "app/platform/json.h"
#include "app/state/grading.h"

namespace gradeloom {

struct AssignmentGrading {
  std::string assignmentId;
  Grading grading = Grading::undefined;
  std::optional<std::string> graderId;  // for `single` only
  // Members this version does not know, written back unchanged (null: none).
  Json otherMembers;

  AssignmentGrading() = default;
  AssignmentGrading(std::string assignmentId, Grading grading,
                    std::optional<std::string> graderId = std::nullopt)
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
std::optional<std::string> readGraderId(const Json& entry);
Json graderIdJson(const std::optional<std::string>& graderId);

}  // namespace gradeloom
