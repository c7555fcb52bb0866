/*
 * Reads and writes one assignment's grading arrangement, and holds the grader id conversions that
 * student and group entries share. An absent grader is written as null, which readGraderId reads
 * back as absent.
 */
#include "app/state/config/assignment_grading.h"

#include "app/platform/errors.h"

namespace gradeloom {

std::optional<UserId> readGraderId(const Json& entry) {
  const Json& value = member(entry, "graderId");
  if (value.is_null()) return std::nullopt;
  return UserId(textForm(value));
}

Json graderIdJson(const std::optional<UserId>& graderId) {
  return graderId ? Json(graderId->text()) : Json(nullptr);
}

AssignmentGrading AssignmentGrading::fromJson(const Json& json) {
  requireObject(json, "An assignment entry");
  AssignmentGrading entry;
  entry.assignmentId = AssignmentId(textForm(json, "assignmentId"));
  const Json& grading = member(json, "grading");
  // A missing or null "grading" leaves the default, Grading::undefined; text that names no
  // arrangement is refused, so a misspelt one is not taken for undefined.
  if (!grading.is_null()) {
    if (!grading.is_string()) throw FormatError("\"grading\" must be a string");
    auto value = gradingNamed(grading.get<std::string>());
    if (!value)
      throw FormatError("Unknown grading \"" + excerpt(grading.get<std::string>()) + "\"");
    entry.grading = *value;
  }
  entry.graderId = readGraderId(json);
  // This list must name each member read above: one left out would also be kept here, and toJson
  // would write it twice.
  entry.otherMembers = gradeloom::otherMembers(json, {"assignmentId", "grading", "graderId"});
  return entry;
}

Json AssignmentGrading::toJson() const {
  Json out = Json::object();
  appendMember(out, "assignmentId", assignmentId.text());
  appendMember(out, "grading", name(grading));
  appendMember(out, "graderId", graderIdJson(graderId));
  appendOtherMembers(out, otherMembers);
  return out;
}

}  // namespace gradeloom
