// A moderated assignment lets only so many graders take part (its grader count). Divide and
// Hand Over, when they give students or groups that such an assignment is graded by, give them to
// no more graders than that: those who keep items already first, then the others in order.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "app/state/config/config_file.h"
#include "app/state/course/course_info.h"

namespace gradeloom {

struct ModerationLimit {
  std::string assignment;
  int graders = 0;
  // The chosen staff members who may take none of the items.
  std::vector<UserId> leftOut;
  bool operator==(const ModerationLimit&) const = default;
};

// The moderated assignment graded by `follows` (by student or by group) that allows the fewest
// graders, or none.
const Assignment* tightestModeration(const CourseInfo& course, const ConfigFile& arrangement,
                                     Grading follows);

struct ModeratedTakers {
  // The members who keep items, then the others while places are left, each in `members`' order.
  std::vector<UserId> allowed;
  std::vector<UserId> leftOut;
};

// Of `members`, who may take items when `graders` may grade and `keeping` keep items anyway.
ModeratedTakers moderatedTakers(int graders, const std::set<UserId>& keeping,
                                const std::vector<UserId>& members);

}  // namespace gradeloom
