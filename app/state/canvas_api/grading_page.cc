/*
 * Builds the grading page's address in two forms, one naming the student and one naming an
 * anonymous id, and returns what httpsUri makes of the host, path and query.
 */
#include "app/state/canvas_api/grading_page.h"

#include "app/platform/http.h"
#include "app/platform/uri.h"

namespace gradeloom {

std::optional<std::string> speedGraderUri(const std::string& authority, const CourseId& courseId,
                                          const AssignmentId& assignmentId,
                                          const UserId& studentId) {
  // Each id is encoded for its place, so that a "/" or "&" inside it cannot start another path
  // segment or parameter.
  return httpsUri(authority,
                  "/courses/" + encodePathSegment(courseId.text()) + "/gradebook/speed_grader",
                  "assignment_id=" + encodeQueryComponent(assignmentId.text()) +
                      "&student_id=" + encodeQueryComponent(studentId.text()));
}

std::optional<std::string> anonymousSpeedGraderUri(const std::string& authority,
                                                   const CourseId& courseId,
                                                   const AssignmentId& assignmentId,
                                                   const std::optional<std::string>& anonymousId) {
  std::string query = "assignment_id=" + encodeQueryComponent(assignmentId.text());
  // Assignment 7 with anonymous id aB3 gives assignment_id=7&anonymous_id=aB3; without one the
  // query ends after the 7.
  if (anonymousId) query += "&anonymous_id=" + encodeQueryComponent(*anonymousId);
  return httpsUri(authority,
                  "/courses/" + encodePathSegment(courseId.text()) + "/gradebook/speed_grader",
                  query);
}

}  // namespace gradeloom
