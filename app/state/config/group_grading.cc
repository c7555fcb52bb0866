/*
 * Converts a group's claim to and from JSON, using the grader id conversions of assignment
 * entries.
 */
#include "app/state/config/group_grading.h"

#include "app/state/config/assignment_grading.h"

namespace gradeloom {

GroupGrading GroupGrading::fromJson(const Json& json) {
  requireObject(json, "A group entry");
  GroupGrading entry(GroupId(textForm(json, "groupId")), readGraderId(json));
  // Both members read above are excluded, so toJson does not write them a second time.
  entry.otherMembers = gradeloom::otherMembers(json, {"groupId", "graderId"});
  return entry;
}

Json GroupGrading::toJson() const {
  Json out = Json::object();
  appendMember(out, "groupId", groupId.text());
  appendMember(out, "graderId", graderIdJson(graderId));
  appendOtherMembers(out, otherMembers);
  return out;
}

}  // namespace gradeloom
