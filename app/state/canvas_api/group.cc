/*
 * Reads a group's name, id and member count from JSON, leaving the list of members empty.
 */
#include "app/state/canvas_api/group.h"

#include "app/platform/errors.h"

namespace gradeloom {

Group Group::fromJson(const Json& json) {
  requireObject(json, "A group");
  Group group;
  group.name = requiredText(json, "name");
  group.id = GroupId(textForm(json, "id"));
  const Json& count = member(json, "members_count");
  // A null, fractional or text count fails the group instead of passing for zero.
  if (!count.is_number_integer()) throw FormatError("\"members_count\" must be an integer");
  group.membersCount = count.get<std::int64_t>();
  return group;
}

}  // namespace gradeloom
