// Dividing a course's students or groups among chosen staff members in one step: who gets
// which items, so that afterwards the chosen staff's totals (what they hold plus what they get)
// differ by at most one item wherever the existing claims allow it. Groups weigh as many as
// their members. Without GTK; the same input always gives the same plan.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/state/config/config_file.h"
#include "app/state/course/course_info.h"
#include "app/state/plans/moderation_limit.h"

namespace gradeloom {

struct DivisionRequest {
  enum class What { students, groups };
  What what = What::students;
  // The staff members to divide among, in the order shown.
  std::vector<UserId> staffIds;
  // false: only what nobody holds; true: everything, the existing claims divided again.
  bool everyone = false;
  // false: each staff member gets one run of the list's order (a block of names); true: the
  // items are dealt out in turn.
  bool mix = false;
  // Students only: each staff member gets whole sections, the sections balanced by how many of
  // their students are divided (`mix` has no effect). A student in several sections goes with
  // the first of them, in the course's order, that a chosen staff member may grade; a staff
  // member limited to their own sections gets only those.
  bool bySection = false;
};

struct StaffShare {
  UserId staffId;
  // What they hold now, and what the plan gives them (weighed: members for groups).
  std::int64_t holdsNow = 0;
  std::int64_t gets = 0;
  // After the plan: what they keep plus what they get.
  std::int64_t total = 0;
  // By section: the sections they get, in the course's order.
  std::vector<SectionId> sections;
  bool operator==(const StaffShare&) const = default;
};

struct DivisionPlan {
  struct Item {
    // The student's or the group's id.
    std::string id;
    UserId staffId;
    bool operator==(const Item&) const = default;
  };
  // Every item that changes hands, in the list's order.
  std::vector<Item> items;
  // One per chosen staff member, in the request's order.
  std::vector<StaffShare> shares;
  // With everyone: how many items a colleague held that go to someone else.
  std::size_t colleaguesClaimsChanged = 0;
  // The students (or groups) to divide that no chosen staff member may take: every chosen member
  // is limited to sections they are not in (or, by section, they are in no section); they stay
  // as they are.
  std::size_t studentsLeft = 0;
  // A moderated assignment graded by what is divided lets only so many graders take part: the
  // chosen members beyond them (in the request's order, those who keep items first) get none.
  std::optional<ModerationLimit> moderation;
  bool operator==(const DivisionPlan&) const = default;
};

// How much of `weight` each staff member gets so that the totals (baseline plus share) are as
// level as the baselines allow: everyone below the level is raised to it, the rest of an uneven
// division going one each to the first in order.
std::vector<std::int64_t> levelShares(const std::vector<std::int64_t>& baseline,
                                      std::int64_t weight);

DivisionPlan planDivision(const CourseInfo& course, const ConfigFile& arrangement,
                          const DivisionRequest& request);

}  // namespace gradeloom
