/*
 * Reads assignments and their groups from Canvas's JSON, a group reading each of its assignments
 * through Assignment::fromJson, so one malformed assignment fails the whole group.
 */
#include "app/state/canvas_api/assignment.h"

#include "app/platform/errors.h"

namespace gradeloom {

Assignment Assignment::fromJson(const Json& json) {
  requireObject(json, "An assignment");
  Assignment a;
  a.id = AssignmentId(textForm(json, "id"));
  a.name = requiredText(json, "name");
  const Json& points = member(json, "points_possible");
  // Null leaves the default of 0 points; a text such as "10" is refused rather than converted.
  if (points.is_number()) {
    a.pointsPossible = points.get<double>();
  } else if (!points.is_null()) {
    throw FormatError("\"points_possible\" must be a number");
  }
  // Members of newer Canvas versions, each read leniently: an older server leaves them out.
  a.anonymizeStudents = member(json, "anonymize_students") == true;
  // Only a JSON true counts; null, a missing member or the text "true" reads as false.
  a.moderatedGrading = member(json, "moderated_grading") == true;
  // A null or fractional count is passed over, leaving 0 graders here and no value for
  // needsGradingCount below.
  if (const Json& count = member(json, "grader_count"); count.is_number_integer())
    a.graderCount = count.get<int>();
  // textForm gives the id as text, the form in which UserId holds it.
  if (const Json& finalGrader = member(json, "final_grader_id"); !finalGrader.is_null())
    a.finalGraderId = UserId(textForm(finalGrader));
  a.gradeGroupStudentsIndividually = member(json, "grade_group_students_individually") == true;
  if (const Json& due = member(json, "due_at"); due.is_string())
    a.dueAt = DateTime::parseIso8601(due.get<std::string>());
  if (const Json& count = member(json, "needs_grading_count"); count.is_number_integer())
    a.needsGradingCount = count.get<long long>();
  return a;
}

AssignmentGroup AssignmentGroup::fromJson(const Json& json) {
  requireObject(json, "An assignment group");
  AssignmentGroup group;
  group.name = requiredText(json, "name");
  for (const Json& a : requireArray(member(json, "assignments"), "\"assignments\""))
    group.assignments.push_back(Assignment::fromJson(a));
  return group;
}

}  // namespace gradeloom
