// The rows of the course list, computed without GTK.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/state/canvas_api/course.h"

namespace gradeloom {

struct CourseRow {
  CourseId id;
  std::string name;
  bool favorite = false;
  // What waits for the user here, as Canvas counts it (unknown until asked).
  std::optional<std::int64_t> toGrade;
  // The star's tooltip and what a screen reader says for it.
  std::string starName() const;
  // "12 to grade"; empty when nothing waits or the count is not known.
  std::string toGradeText() const;
  bool operator==(const CourseRow&) const = default;
};

// The stored courses in their order (with `workFirst`, the most to grade first, ties in that
// order); with `favoritesOnly`, only the favourites.
std::vector<CourseRow> courseRows(const std::vector<Course>& courses,
                                  const std::vector<CourseId>& favorites, bool favoritesOnly,
                                  bool workFirst = false);
// "12 to grade"; empty for none.
std::string toGradeText(std::int64_t count);
// "30 to grade in 2 courses", "Nothing to grade", or empty while no count is known.
std::string workTotalText(const std::vector<CourseRow>& rows);

}  // namespace gradeloom
