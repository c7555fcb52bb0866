// One student's submission of one assignment.
#pragma once

#include <optional>
#include <string>

#include "app/platform/date_time.h"
#include "app/platform/json.h"
#include "app/state/canvas_api/assignment.h"
#include "app/state/canvas_api/user.h"

namespace gradeloom {

struct Submission {
  std::string assignmentId;
  std::optional<Assignment> assignment;
  std::optional<std::string> body;
  std::optional<std::string> htmlUrl;
  std::string id;
  std::string userId;
  std::string grade;
  std::optional<std::string> graderId;
  std::string workflowState;
  DateTime submittedAt;
  std::optional<DateTime> gradedAt;
  std::optional<std::string> groupId;
  std::optional<User> user;

  static Submission fromJson(const Json& json);
  bool operator==(const Submission&) const = default;
};

}  // namespace gradeloom
