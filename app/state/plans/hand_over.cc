#include "app/state/plans/hand_over.h"

#include <algorithm>
#include <map>
#include <set>

#include "app/state/plans/moderation_limit.h"
#include "app/state/plans/section_reach.h"
#include "app/state/plans/work_division.h"

namespace gradeloom {

namespace {

// What has work waiting in a grader's queue: the students, groups and assignments of the
// submissions filed under them.
struct Waiting {
  std::set<UserId> students;
  std::set<GroupId> groups;
  std::set<AssignmentId> assignments;
};

Waiting waitingOf(const CourseInfo& course, const UserId& graderId) {
  Waiting waiting;
  for (const Submission& submission : course.ungraded(graderId)) {
    waiting.students.insert(submission.userId);
    if (submission.groupId) waiting.groups.insert(*submission.groupId);
    waiting.assignments.insert(submission.assignmentId);
  }
  return waiting;
}

// Hands over one kind: the entries of `from` in `entries` (those in `only`, when given) go in
// runs to the colleagues so that their holdings of this kind come out level; each only to a
// colleague who `mayTake` it (index in the request); what nobody may take stays, told to `stays`.
template <typename Entries, typename Weigh, typename MayTake, typename Stays>
void handOverKind(const Entries& entries, const HandOverRequest& request,
                  const std::set<typename Entries::key_type>* only, Weigh weigh, MayTake mayTake,
                  Stays stays, std::int64_t Holdings::*holding, HandOverPlan& plan,
                  std::size_t& count) {
  using Entry = typename Entries::mapped_type;
  using Key = typename Entries::key_type;
  std::map<UserId, std::size_t> indexOf;
  for (std::size_t i = 0; i < request.toStaffIds.size(); ++i)
    indexOf.emplace(request.toStaffIds[i], i);
  std::vector<std::int64_t> baseline(request.toStaffIds.size(), 0);
  std::vector<std::pair<Key, const Entry*>> moving;
  std::int64_t weight = 0;
  for (const auto& [key, entry] : entries) {
    if (!entry.graderId) continue;
    if (auto found = indexOf.find(*entry.graderId); found != indexOf.end())
      baseline[found->second] += weigh(key);
    if (*entry.graderId != request.from || (only && !only->count(key))) continue;
    moving.emplace_back(key, &entry);
    weight += weigh(key);
  }
  for (std::size_t i = 0; i < plan.shares.size(); ++i) plan.shares[i].now.*holding = baseline[i];
  if (request.toStaffIds.empty()) return;
  const std::vector<std::int64_t> share = levelShares(baseline, weight);
  std::vector<std::int64_t> got(request.toStaffIds.size(), 0);
  const std::size_t n = got.size();
  for (const auto& [key, entry] : moving) {
    // The first who may take it and is below their share (one run each when everyone may take
    // everything), else whoever of those who may has least.
    std::optional<std::size_t> to;
    for (std::size_t i = 0; i < n && !to; ++i)
      if (got[i] < share[i] && mayTake(key, i)) to = i;
    if (!to)
      for (std::size_t i = 0; i < n; ++i)
        if (mayTake(key, i) && (!to || baseline[i] + got[i] < baseline[*to] + got[*to])) to = i;
    if (!to) {
      stays(key);
      continue;
    }
    got[*to] += weigh(key);
    Entry given = *entry;
    given.graderId = request.toStaffIds[*to];
    plan.changes.emplace_back(key.text(), std::move(given));
    ++count;
  }
  for (std::size_t i = 0; i < plan.shares.size(); ++i)
    plan.shares[i].after.*holding = baseline[i] + got[i];
}

// The colleagues (by index in the request) a moderated assignment graded by `follows` lets take
// items of that kind; every colleague when none limits them.
template <typename Entries>
std::vector<bool> mayTakeUnderModeration(const CourseInfo& course, const ConfigFile& arrangement,
                                         const Entries& entries, Grading follows,
                                         const HandOverRequest& request,
                                         const std::set<typename Entries::key_type>* only,
                                         HandOverPlan& plan) {
  std::vector<bool> may(request.toStaffIds.size(), true);
  const Assignment* moderated = tightestModeration(course, arrangement, follows);
  if (!moderated) return may;
  // Who grades it afterwards anyway: the other holders, and the member when they keep some.
  std::set<UserId> keeping;
  for (const auto& [key, entry] : entries) {
    if (!entry.graderId) continue;
    if (*entry.graderId != request.from || (only && !only->count(key)))
      keeping.insert(*entry.graderId);
  }
  const ModeratedTakers takers =
      moderatedTakers(moderated->graderCount, keeping, request.toStaffIds);
  if (takers.leftOut.empty()) return may;
  for (std::size_t i = 0; i < may.size(); ++i)
    may[i] = std::find(takers.allowed.begin(), takers.allowed.end(), request.toStaffIds[i]) !=
             takers.allowed.end();
  plan.moderation.push_back({moderated->name, moderated->graderCount, takers.leftOut});
  return may;
}

}  // namespace

HandOverPlan planHandOver(const CourseInfo& course, const ConfigFile& arrangement,
                          const HandOverRequest& request) {
  HandOverPlan plan;
  HandOverRequest colleagues = request;
  // Handing over to oneself would keep everything.
  std::erase(colleagues.toStaffIds, request.from);
  for (const UserId& id : colleagues.toStaffIds) plan.shares.push_back({id, {}, {}});
  const Waiting waiting = waitingOf(course, request.from);
  const bool only = request.onlyWaiting;
  auto one = [](const auto&) -> std::int64_t { return 1; };
  auto anyone = [](const auto&, std::size_t) { return true; };
  auto ignored = [](const auto&) {};
  // A colleague limited to their own sections takes only students of those sections, and
  // groups all of whose members are in them.
  std::vector<std::optional<std::set<UserId>>> studentsOf;
  for (const UserId& id : colleagues.toStaffIds) studentsOf.push_back(sectionReach(course, id));
  auto mayGrade = [&studentsOf](const UserId& student, std::size_t i) {
    return !studentsOf[i] || studentsOf[i]->count(student) > 0;
  };
  auto mayGradeGroup = [&](const GroupId& groupId, std::size_t i) {
    const Group* group = course.group(groupId);
    return !studentsOf[i] || (group && groupWithin(*group, *studentsOf[i]));
  };
  const std::vector<bool> studentTakers =
      mayTakeUnderModeration(course, arrangement, arrangement.students, Grading::byStudent,
                             colleagues, only ? &waiting.students : nullptr, plan);
  const std::vector<bool> groupTakers =
      mayTakeUnderModeration(course, arrangement, arrangement.groups, Grading::byGroup, colleagues,
                             only ? &waiting.groups : nullptr, plan);
  auto mayTakeStudent = [&](const UserId& student, std::size_t i) {
    return studentTakers[i] && mayGrade(student, i);
  };
  // A student stays for their sections when no colleague ticked may grade them at all.
  auto studentStays = [&](const UserId& student) {
    bool anyMayGrade = false;
    for (std::size_t i = 0; i < studentsOf.size(); ++i) anyMayGrade |= mayGrade(student, i);
    ++(anyMayGrade ? plan.studentsKeptByModeration : plan.left);
  };
  auto members = [&course](const GroupId& groupId) -> std::int64_t {
    const Group* group = course.group(groupId);
    return group ? std::max<std::int64_t>(group->membersCount, 0) : 0;
  };
  handOverKind(arrangement.students, colleagues, only ? &waiting.students : nullptr, one,
               mayTakeStudent, studentStays, &Holdings::students, plan, plan.students);
  handOverKind(
      arrangement.groups, colleagues, only ? &waiting.groups : nullptr, members,
      [&](const GroupId& group, std::size_t i) {
        return groupTakers[i] && mayGradeGroup(group, i);
      },
      [&](const GroupId& group) {
        bool anyMayGrade = false;
        for (std::size_t i = 0; i < studentsOf.size(); ++i) anyMayGrade |= mayGradeGroup(group, i);
        ++(anyMayGrade ? plan.groupsKeptByModeration : plan.groupsLeft);
      },
      &Holdings::groupMembers, plan, plan.groups);
  handOverKind(arrangement.assignments, colleagues, only ? &waiting.assignments : nullptr, one,
               anyone, ignored, &Holdings::assignments, plan, plan.assignments);
  return plan;
}

std::vector<ConfigEntry> entriesOf(
    const std::vector<std::pair<std::string, ConfigEntry>>& changes) {
  std::vector<ConfigEntry> entries;
  entries.reserve(changes.size());
  for (const auto& [key, entry] : changes) entries.push_back(entry);
  return entries;
}

}  // namespace gradeloom
