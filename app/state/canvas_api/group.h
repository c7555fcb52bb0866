// A student group of a course.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/platform/json.h"
#include "app/state/canvas_api/ids.h"

namespace gradeloom {

struct Group {
  std::string name;
  GroupId id;
  std::int64_t membersCount = 0;
  // User ids of the members, appended while the course loads.
  std::vector<UserId> members;

  static Group fromJson(const Json& json);
  bool operator==(const Group&) const = default;
};

}  // namespace gradeloom
