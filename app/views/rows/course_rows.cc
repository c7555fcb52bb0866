/*
 * Builds the rows of the course list from the stored courses and words the counts of work waiting
 * in them. courseRows filters and orders; workTotalText sums whatever rows it is handed, so its
 * total covers only the courses that passed the filter. The total keeps an unknown count apart
 * from zero, while the sort treats the two alike.
 */
#include "app/views/rows/course_rows.h"

#include <algorithm>
#include <unordered_set>

#include "app/platform/translation.h"

namespace gradeloom {

std::string CourseRow::starName() const {
  return formatted(favorite ? _("Remove %s from favorites") : _("Add %s to favorites"), {name});
}

std::string toGradeText(std::int64_t count) {
  if (count <= 0) return {};
  return counted(static_cast<unsigned long>(count), "%lu to grade", "%lu to grade");
}

std::string CourseRow::toGradeText() const {
  return toGrade ? gradeloom::toGradeText(*toGrade) : "";
}

std::vector<CourseRow> courseRows(const std::vector<Course>& courses,
                                  const std::vector<CourseId>& favorites, bool favoritesOnly,
                                  bool workFirst) {
  std::unordered_set<CourseId> favorite(favorites.begin(), favorites.end());
  std::vector<CourseRow> rows;
  rows.reserve(courses.size());
  for (const Course& course : courses) {
    bool isFavorite = favorite.count(course.id) > 0;
    if (favoritesOnly && !isFavorite) continue;
    rows.push_back(CourseRow{course.id, course.name, isFavorite, course.needsGrading});
  }
  // An unknown count sorts as 0, so counts of unknown, 5 and 0 come out as 5, unknown, 0.
  if (workFirst)
    std::stable_sort(rows.begin(), rows.end(), [](const CourseRow& a, const CourseRow& b) {
      return a.toGrade.value_or(0) > b.toGrade.value_or(0);
    });
  return rows;
}

std::string workTotalText(const std::vector<CourseRow>& rows) {
  std::int64_t total = 0;
  unsigned long courses = 0;
  bool known = false;
  for (const CourseRow& row : rows) {
    // Counts of 12, unknown and 0 give 12 to grade in 1 course. If all were unknown the text is
    // empty, rather than claiming that nothing waits.
    if (!row.toGrade) continue;
    known = true;
    total += *row.toGrade;
    if (*row.toGrade > 0) ++courses;
  }
  if (!known) return {};
  if (total == 0) return _("Nothing to grade");
  // Translators: "30 to grade", then "2 courses".
  return formatted(_("%s in %s"),
                   {counted(static_cast<unsigned long>(total), "%lu to grade", "%lu to grade"),
                    counted(courses, "%lu course", "%lu courses")});
}

}  // namespace gradeloom
