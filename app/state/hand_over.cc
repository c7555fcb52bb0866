#include "app/state/hand_over.h"

#include <algorithm>
#include <map>
#include <set>

#include "app/state/work_division.h"

namespace gradeloom {

namespace {

// What has work waiting in a grader's queue: the students, groups and assignments of the
// submissions filed under them.
struct Waiting {
  std::set<std::string> students, groups, assignments;
};

Waiting waitingOf(const CourseInfo& course, const std::string& graderId) {
  Waiting waiting;
  for (const Submission& submission : course.ungraded(graderId)) {
    waiting.students.insert(submission.userId.text());
    if (submission.groupId) waiting.groups.insert(submission.groupId->text());
    waiting.assignments.insert(submission.assignmentId.text());
  }
  return waiting;
}

// Hands over one kind: the entries of `from` in `entries` (those in `only`, when given) go in
// runs to the colleagues so that their holdings of this kind come out level.
template <typename Entry, typename Weigh>
void handOverKind(const OrderedMap<std::string, Entry>& entries, const HandOverRequest& request,
                  const std::set<std::string>* only, Weigh weigh, std::int64_t Holdings::*holding,
                  HandOverPlan& plan, std::size_t& count) {
  std::map<std::string, std::size_t> indexOf;
  for (std::size_t i = 0; i < request.toStaffIds.size(); ++i)
    indexOf.emplace(request.toStaffIds[i], i);
  std::vector<std::int64_t> baseline(request.toStaffIds.size(), 0);
  std::vector<std::pair<std::string, const Entry*>> moving;
  std::int64_t weight = 0;
  for (const auto& [key, entry] : entries) {
    if (!entry.graderId) continue;
    if (auto found = indexOf.find(entry.graderId->text()); found != indexOf.end())
      baseline[found->second] += weigh(key);
    if (*entry.graderId != request.from || (only && !only->count(key))) continue;
    moving.emplace_back(key, &entry);
    weight += weigh(key);
  }
  for (std::size_t i = 0; i < plan.shares.size(); ++i) plan.shares[i].now.*holding = baseline[i];
  if (request.toStaffIds.empty()) return;
  const std::vector<std::int64_t> share = levelShares(baseline, weight);
  std::vector<std::int64_t> got(request.toStaffIds.size(), 0);
  std::size_t current = 0;
  for (const auto& [key, entry] : moving) {
    // One run each: move on once the share is reached (the last takes what is left).
    while (current + 1 < got.size() && got[current] >= share[current]) ++current;
    got[current] += weigh(key);
    Entry given = *entry;
    given.graderId = UserId(request.toStaffIds[current]);
    plan.changes.emplace_back(key, std::move(given));
    ++count;
  }
  for (std::size_t i = 0; i < plan.shares.size(); ++i)
    plan.shares[i].after.*holding = baseline[i] + got[i];
}

}  // namespace

HandOverPlan planHandOver(const CourseInfo& course, const ConfigFile& arrangement,
                          const HandOverRequest& request) {
  HandOverPlan plan;
  HandOverRequest colleagues = request;
  // Handing over to oneself would keep everything.
  std::erase(colleagues.toStaffIds, request.from.text());
  for (const std::string& id : colleagues.toStaffIds) plan.shares.push_back({id, {}, {}});
  const Waiting waiting = waitingOf(course, request.from.text());
  const bool only = request.onlyWaiting;
  auto one = [](const std::string&) -> std::int64_t { return 1; };
  auto members = [&course](const std::string& groupId) -> std::int64_t {
    const Group* group = course.group(groupId);
    return group ? std::max<std::int64_t>(group->membersCount, 0) : 0;
  };
  handOverKind(arrangement.students, colleagues, only ? &waiting.students : nullptr, one,
               &Holdings::students, plan, plan.students);
  handOverKind(arrangement.groups, colleagues, only ? &waiting.groups : nullptr, members,
               &Holdings::groupMembers, plan, plan.groups);
  handOverKind(arrangement.assignments, colleagues, only ? &waiting.assignments : nullptr, one,
               &Holdings::assignments, plan, plan.assignments);
  return plan;
}

}  // namespace gradeloom
