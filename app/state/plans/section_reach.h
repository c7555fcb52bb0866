// Whom a staff member limited to their own sections may grade: Canvas shows them only those
// sections' students, so no plan gives them anyone else, nor a group with anyone else in it.
#pragma once

#include <optional>
#include <set>

#include "app/state/course/course_info.h"

namespace gradeloom {

// The students of `staffId`'s sections when they are limited to them; nothing when they are not.
std::optional<std::set<UserId>> sectionReach(const CourseInfo& course, const UserId& staffId);

// Whether every member of `group` is within `reach` (a group whose members are not known is not).
bool groupWithin(const Group& group, const std::set<UserId>& reach);

}  // namespace gradeloom
