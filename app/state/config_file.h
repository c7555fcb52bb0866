// A course's shared grading configuration, stored on the server as "gradeloom_config.json".
#pragma once

#include <cstddef>
#include <string>

#include "app/platform/json.h"
#include "app/platform/ordered_map.h"
#include "app/state/assignment_grading.h"
#include "app/state/group_grading.h"
#include "app/state/student_grading.h"

namespace gradeloom {

struct ConfigFile {
  static constexpr const char* kFileName = "gradeloom_config.json";
  // Far above any real course (100,000 entries take about 5 MB); a larger file is refused
  // rather than read.
  static constexpr std::size_t kMaxBytes = 16u << 20;

  OrderedMap<std::string, AssignmentGrading> assignments;  // by assignment id
  OrderedMap<std::string, StudentGrading> students;        // by student user id
  OrderedMap<std::string, GroupGrading> groups;            // by group id
  // Top-level members this version does not know, written back unchanged (null: none).
  Json otherMembers;

  // Fails with FormatError unless "assignments", "students" and "groups" are objects whose
  // members are entry objects. Linear in the number of entries.
  static ConfigFile fromJson(const Json& json);
  // The file's text: at most kMaxBytes, then as fromJson.
  static ConfigFile fromText(const std::string& text);
  // {"assignments":{...},"students":{...},"groups":{...}} in map order, then the other members.
  Json toJson() const;
  bool operator==(const ConfigFile&) const = default;
};

}  // namespace gradeloom
