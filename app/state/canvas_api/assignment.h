// An assignment, and an assignment group with its assignments.
#pragma once

#include <string>
#include <vector>

#include "app/platform/json.h"
#include "app/state/canvas_api/ids.h"

namespace gradeloom {

struct Assignment {
  AssignmentId id;
  std::string name;
  double pointsPossible = 0.0;

  static Assignment fromJson(const Json& json);
  bool operator==(const Assignment&) const = default;
};

struct AssignmentGroup {
  std::string name;
  std::vector<Assignment> assignments;

  static AssignmentGroup fromJson(const Json& json);
  bool operator==(const AssignmentGroup&) const = default;
};

}  // namespace gradeloom
