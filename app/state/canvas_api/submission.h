// One student's submission of one assignment.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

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
  // The student's stand-in on an anonymously graded assignment, read from the grading page's
  // address Canvas gave ("anonymous_id=…"): that page opens by it, never by the student.
  std::optional<std::string> anonymousId;
  // Its place in the server's listing: each queue keeps that order, also when the submissions
  // are filed again after the arrangement changed.
  std::uint32_t listed = 0;

  static Submission fromJson(const Json& json);
  bool operator==(const Submission&) const = default;
};

// Whether Canvas counts a submission record as needing a grade, by its own rule: something was
// submitted, it is not excused, and it is quiz answers waiting for a person, or submitted or
// graded with no score or with a grade given to an earlier attempt. Members an older server
// leaves out are taken as the answer that asks nothing of the grader.
bool needsGrading(const Json& record);

// The anonymous id in a grading page's address ("…&anonymous_id=aB3xZ"), when it holds a
// plain one.
std::optional<std::string> anonymousIdOf(std::string_view gradingPageUrl);

}  // namespace gradeloom
