// A staff member's claim on one student group (no grader: the claim was released).
#pragma once

#include <optional>
#include <string>

#include "app/platform/json.h"
#include "app/state/canvas_api/ids.h"

namespace gradeloom {

struct GroupGrading {
  // The kind of id it is stored under.
  using Key = GroupId;

  GroupId groupId;
  // The id it is stored under.
  const Key& key() const { return groupId; }
  std::optional<UserId> graderId;
  // Members this version does not know, written back unchanged (null: none).
  Json otherMembers;

  GroupGrading() = default;
  explicit GroupGrading(GroupId groupId, std::optional<UserId> graderId = std::nullopt)
      : groupId(std::move(groupId)), graderId(std::move(graderId)) {}

  static GroupGrading fromJson(const Json& json);
  Json toJson() const;
  bool operator==(const GroupGrading&) const = default;
  // The same student/group and grader, whatever other members either carries.
  bool sameSetting(const GroupGrading& other) const {
    return groupId == other.groupId && graderId == other.graderId;
  }
};

}  // namespace gradeloom
