// A course's shared grading configuration, stored on the server as "gradeloom_config.json".
#pragma once

#include <string>

#include "app/platform/json.h"
#include "app/platform/ordered_map.h"
#include "app/state/assignment_grading.h"
#include "app/state/group_grading.h"
#include "app/state/student_grading.h"

namespace gradeloom {

struct ConfigFile {
  static constexpr const char* kFileName = "gradeloom_config.json";

  OrderedMap<std::string, AssignmentGrading> assignments;  // by assignment id
  OrderedMap<std::string, StudentGrading> students;        // by student user id
  OrderedMap<std::string, GroupGrading> groups;            // by group id

  // Fails with FormatError unless "assignments", "students" and "groups" are objects whose
  // members are entry objects.
  static ConfigFile fromJson(const Json& json);
  // {"assignments":{...},"students":{...},"groups":{...}} in map order.
  Json toJson() const;
  bool operator==(const ConfigFile&) const = default;
};

}  // namespace gradeloom
