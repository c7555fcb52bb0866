// A course's shared grading configuration, stored on the server as "gradeloom_config.json".
#pragma once

#include <cstddef>
#include <string>

#include "app/platform/json.h"
#include "app/platform/ordered_map.h"
#include "app/state/config/assignment_grading.h"
#include "app/state/config/group_grading.h"
#include "app/state/config/student_grading.h"

namespace gradeloom {

// One section of the file: entries under the id each is for, in the file's order.
template <typename Entry>
using EntriesByKey = OrderedMap<typename Entry::Key, Entry>;

struct ConfigFile {
  static constexpr const char* kFileName = "gradeloom_config.json";
  // Far above any real course (100,000 entries take about 5 MB); a larger file is refused
  // rather than read.
  static constexpr std::size_t kMaxBytes = 16u << 20;

  EntriesByKey<AssignmentGrading> assignments;
  EntriesByKey<StudentGrading> students;
  EntriesByKey<GroupGrading> groups;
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
