// The address of Canvas's grading page of one submission.
#pragma once

#include <optional>
#include <string>

#include "app/state/canvas_api/ids.h"

namespace gradeloom {

// https://HOST/courses/C/gradebook/speed_grader?assignment_id=A&student_id=S, built part by
// part (the ids as one path segment and query components). `authority` is the configured host
// name, "host" or "host:port"; nothing when it is not one.
std::optional<std::string> speedGraderUri(const std::string& authority, const CourseId& courseId,
                                          const AssignmentId& assignmentId,
                                          const UserId& studentId);

// The grading page of an anonymously graded assignment, which ignores "student_id": at the
// submission of `anonymousId` (…&anonymous_id=X), or at its first when that is not known.
std::optional<std::string> anonymousSpeedGraderUri(const std::string& authority,
                                                   const CourseId& courseId,
                                                   const AssignmentId& assignmentId,
                                                   const std::optional<std::string>& anonymousId);

}  // namespace gradeloom
