// One student's submission of one assignment.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "app/platform/date_time.h"
#include "app/platform/json.h"
#include "app/state/canvas_api/assignment.h"
#include "app/state/canvas_api/ids.h"
#include "app/state/canvas_api/user.h"

namespace gradeloom {

// What the queues need of a submission. The reader checks the members that no screen shows
// (grade, grader, state, body, addresses) as before but keeps only these: a big course holds
// tens of thousands of submissions.
struct Submission {
  std::string id;
  AssignmentId assignmentId;
  UserId userId;
  std::optional<GroupId> groupId;
  DateTime submittedAt;
  // The names of the user and assignment records the server embedded, when it did; otherwise
  // the course's own records name them.
  std::optional<std::string> userName;
  std::optional<std::string> assignmentName;
  // Its place in the server's listing: each queue keeps that order, also when the submissions
  // are filed again after the arrangement changed.
  std::uint32_t listed = 0;

  static Submission fromJson(const Json& json);
  bool operator==(const Submission&) const = default;
};

}  // namespace gradeloom
