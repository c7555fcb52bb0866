#include "app/views/rows/course_rows.h"

#include <unordered_set>

#include "app/platform/translation.h"

namespace gradeloom {

std::string CourseRow::starName() const {
  return formatted(favorite ? _("Remove %s from favorites") : _("Add %s to favorites"), {name});
}

std::vector<CourseRow> courseRows(const std::vector<Course>& courses,
                                  const std::vector<CourseId>& favorites, bool favoritesOnly) {
  std::unordered_set<CourseId> favorite(favorites.begin(), favorites.end());
  std::vector<CourseRow> rows;
  rows.reserve(courses.size());
  for (const Course& course : courses) {
    bool isFavorite = favorite.count(course.id) > 0;
    if (favoritesOnly && !isFavorite) continue;
    rows.push_back(CourseRow{course.id, course.name, isFavorite});
  }
  return rows;
}

}  // namespace gradeloom
