/*
 * Converts a group's grader entry to and from a JSON object, leaving the grader id's form to
 * readGraderId and graderIdJson.
 */
#include "app/state/group_grading.h"

#include "app/state/assignment_grading.h"

namespace gradeloom {

GroupGrading GroupGrading::fromJson(const Json& json) {
  requireObject(json, "A group entry");
  return GroupGrading(textForm(json, "groupId"), readGraderId(json));
}

Json GroupGrading::toJson() const {
  Json out = Json::object();
  out["groupId"] = groupId;
  out["graderId"] = graderIdJson(graderId);
  return out;
}

}  // namespace gradeloom
