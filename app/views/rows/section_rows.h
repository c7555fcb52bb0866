// The students panel's sections, without GTK: what the section filter offers, which students
// a section holds, and which of them nobody has claimed.
#pragma once

#include <string>
#include <vector>

#include "app/state/course/course_info.h"

namespace gradeloom {

// One choice of the section filter: the section and "Lab 2 — 39 unclaimed of 75".
struct SectionChoice {
  SectionId id;
  std::string label;
  bool operator==(const SectionChoice&) const = default;
};
// The course's sections in its order; none when it has fewer than two (nothing to choose).
std::vector<SectionChoice> sectionChoices(const CourseInfo& course);

// The students of a section, in the section's order (staff members left out).
std::vector<UserId> sectionStudents(const CourseInfo& course, const SectionId& section);
// Those of them that no staff member grades (no claim, or a released one).
std::vector<UserId> unclaimedSectionStudents(const CourseInfo& course, const SectionId& section);

}  // namespace gradeloom
