#include "app/state/canvas_api/assignment.h"

#include "app/platform/errors.h"

namespace gradeloom {

Assignment Assignment::fromJson(const Json& json) {
  requireObject(json, "An assignment");
  Assignment a;
  a.id = AssignmentId(textForm(json, "id"));
  a.name = requiredText(json, "name");
  const Json& points = member(json, "points_possible");
  if (points.is_number()) {
    a.pointsPossible = points.get<double>();
  } else if (!points.is_null()) {
    throw FormatError("\"points_possible\" must be a number");
  }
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
