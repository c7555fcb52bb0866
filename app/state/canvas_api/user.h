// A Canvas user, embedded in enrollments and submissions, or the signed-in user's own record.
#pragma once

#include <string>
#include <vector>

#include "app/platform/json.h"
#include "app/state/canvas_api/ids.h"

namespace gradeloom {

struct User {
  std::string name;
  std::string loginId;
  std::string sisUserId;
  UserId id;
  std::string email;
  std::vector<GroupId> groupIds;

  // Fails with FormatError when "name" is not a string or "group_ids" is not an array.
  static User fromJson(const Json& json);
  bool operator==(const User&) const = default;
};

}  // namespace gradeloom
