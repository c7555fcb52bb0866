/*
 * Converts one student's configuration entry from and to JSON; toJson writes just the student id
 * and grader id, not the entry's other members.
 */
#include "app/state/student_grading.h"

#include "app/state/assignment_grading.h"

namespace gradeloom {

StudentGrading StudentGrading::fromJson(const Json& json) {
  requireObject(json, "A student entry");
  return StudentGrading(textForm(json, "studentId"), readGraderId(json));
}

Json StudentGrading::toJson() const {
  Json out = Json::object();
  out["studentId"] = studentId;
  out["graderId"] = graderIdJson(graderId);
  return out;
}

}  // namespace gradeloom
