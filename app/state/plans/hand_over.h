// Handing over a staff member's claims (one who falls ill or leaves): every student, group and
// assignment they grade goes to the chosen colleagues, each kind evened out over what the
// colleagues hold already, in runs of the configuration's order; a colleague limited to their
// own sections takes only students of those sections. Without GTK; the same input
// always gives the same plan.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "app/state/course/course_info.h"
#include "app/state/plans/moderation_limit.h"
#include "app/state/sync/config_merge.h"

namespace gradeloom {

struct HandOverRequest {
  UserId from;
  // The colleagues who take the claims, in the order shown.
  std::vector<UserId> toStaffIds;
  // Only the items that have work waiting in `from`'s queue now; the others stay theirs.
  bool onlyWaiting = false;
};

// What a staff member holds of each kind: students, groups (weighed by members, as "Divide…"
// does) and assignments.
struct Holdings {
  std::int64_t students = 0;
  std::int64_t groupMembers = 0;
  std::int64_t assignments = 0;
  bool operator==(const Holdings&) const = default;
};

struct HandOverShare {
  UserId staffId;
  Holdings now;
  Holdings after;
  bool operator==(const HandOverShare&) const = default;
};

// The entries of keyed changes, for the state object (each entry knows its key).
std::vector<ConfigEntry> entriesOf(const std::vector<std::pair<std::string, ConfigEntry>>& changes);

struct HandOverPlan {
  // The entries that change hands, each a copy of the entry with its new grader, by kind and
  // then in the configuration's order.
  std::vector<std::pair<std::string, ConfigEntry>> changes;
  // One per colleague, in the request's order.
  std::vector<HandOverShare> shares;
  // How many items of each kind go.
  std::size_t students = 0, groups = 0, assignments = 0;
  // Students no ticked colleague may grade (every colleague ticked is limited to sections the
  // student is not in), and groups with such a member: they stay with the member.
  std::size_t left = 0;
  std::size_t groupsLeft = 0;
  // Moderated assignments graded by student or by group let only so many graders take part (at
  // most one limit per kind): the colleagues left out take none of that kind, and what no
  // colleague may take for that reason stays with the member.
  std::vector<ModerationLimit> moderation;
  std::size_t studentsKeptByModeration = 0, groupsKeptByModeration = 0;
  bool operator==(const HandOverPlan&) const = default;
};

HandOverPlan planHandOver(const CourseInfo& course, const ConfigFile& arrangement,
                          const HandOverRequest& request);

}  // namespace gradeloom
