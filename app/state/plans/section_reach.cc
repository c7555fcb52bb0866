/*
 * Works out which students a section-limited staff member may be given, and whether a group lies
 * among them.
 */
#include "app/state/plans/section_reach.h"

#include <algorithm>

namespace gradeloom {

std::optional<std::set<UserId>> sectionReach(const CourseInfo& course, const UserId& staffId) {
  const Enrollment* staff = course.ta(staffId);
  // No value means no limit; an empty set means a limited member who can take nobody.
  if (!staff || !staff->limitedToSection) return std::nullopt;
  std::set<UserId> reach;
  for (const Section* section : course.sectionsOf(staffId))
    for (const UserId& member : section->members) reach.insert(member);
  return reach;
}

bool groupWithin(const Group& group, const std::set<UserId>& reach) {
  // all_of is true for an empty list, hence the separate test.
  return !group.members.empty() && std::all_of(group.members.begin(), group.members.end(),
                                               [&](const UserId& id) { return reach.count(id); });
}

}  // namespace gradeloom
