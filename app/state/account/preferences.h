// The saved course list and favourites, as stored in "preferences.json".
#pragma once

#include <string>
#include <vector>

#include "app/platform/json.h"
#include "app/state/canvas_api/course.h"

namespace gradeloom {

// The saved course list and the favourite course ids.
struct Preferences {
  std::vector<Course> courses;
  std::vector<CourseId> favorites;

  static Preferences fromJson(const Json& json);
  Json toJson() const;
};

}  // namespace gradeloom
