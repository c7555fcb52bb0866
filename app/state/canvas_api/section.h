// A section of a course (a lab, a recitation): Canvas enrols each student in one or more.
#pragma once

#include <string>
#include <vector>

#include "app/platform/json.h"
#include "app/state/canvas_api/ids.h"

namespace gradeloom {

struct Section {
  SectionId id;
  std::string name;
  // The users enrolled in it (students and staff), filed from the course's enrollments.
  std::vector<UserId> members;

  static Section fromJson(const Json& json);
  bool operator==(const Section&) const = default;
};

}  // namespace gradeloom
