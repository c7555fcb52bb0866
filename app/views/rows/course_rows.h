// The rows of the course list, computed without GTK.
#pragma once

#include <string>
#include <vector>

#include "app/state/canvas_api/course.h"

namespace gradeloom {

struct CourseRow {
  CourseId id;
  std::string name;
  bool favorite = false;
  // The star's tooltip and what a screen reader says for it.
  std::string starName() const;
  bool operator==(const CourseRow&) const = default;
};

// The stored courses in their order; with `favoritesOnly`, only the favourites.
std::vector<CourseRow> courseRows(const std::vector<Course>& courses,
                                  const std::vector<CourseId>& favorites, bool favoritesOnly);

}  // namespace gradeloom
