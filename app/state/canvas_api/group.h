// A student group of a course.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/platform/json.h"

namespace gradeloom {

struct Group {
  std::string name;
  std::string id;
  std::int64_t membersCount = 0;
  // User ids of the members, appended while the course loads.
  std::vector<std::string> members;

  static Group fromJson(const Json& json);
  bool operator==(const Group&) const = default;
};

}  // namespace gradeloom
