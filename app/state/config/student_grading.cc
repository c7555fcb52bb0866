/*
 * Converts a student's claim to and from JSON, using the grader id conversions of assignment
 * entries.
 */
#include "app/state/config/student_grading.h"

#include "app/state/config/assignment_grading.h"

namespace gradeloom {

StudentGrading StudentGrading::fromJson(const Json& json) {
  requireObject(json, "A student entry");
  StudentGrading entry(UserId(textForm(json, "studentId")), readGraderId(json));
  // Both members read above are excluded, so toJson does not write them a second time.
  entry.otherMembers = gradeloom::otherMembers(json, {"studentId", "graderId"});
  return entry;
}

Json StudentGrading::toJson() const {
  Json out = Json::object();
  appendMember(out, "studentId", studentId.text());
  appendMember(out, "graderId", graderIdJson(graderId));
  appendOtherMembers(out, otherMembers);
  return out;
}

}  // namespace gradeloom
