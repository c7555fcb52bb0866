/*
 * Turns one log event into a GradeChange, checking its time before reading who graded what.
 */
#include "app/state/canvas_api/grade_change.h"

#include "app/platform/errors.h"

namespace gradeloom {

GradeChange GradeChange::fromJson(const Json& json) {
  requireObject(json, "A grade change");
  GradeChange change;
  change.id = textForm(json, "id");
  const std::optional<DateTime> at = DateTime::parseIso8601(requiredText(json, "created_at"));
  if (!at) throw FormatError("\"created_at\" of a grade change does not parse");
  change.at = *at;
  const Json& links = member(json, "links");
  // When `links` is null it stands in for the grader, so `grader` stays unset and `assignmentId`
  // empty.
  const Json& grader = links.is_object() ? member(links, "grader") : links;
  // Text is judged by its sign, a number by its value: "-7" and -7 both name nobody, 42 gives
  // "42".
  const bool person = grader.is_string() ? !grader.get<std::string>().starts_with("-")
                                         : grader.is_number() && grader.get<double>() > 0;
  if (person) change.grader = UserId(textForm(grader));
  if (links.is_object()) change.assignmentId = AssignmentId(textForm(links, "assignment"));
  return change;
}

}  // namespace gradeloom
