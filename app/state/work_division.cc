#include "app/state/work_division.h"

#include <algorithm>
#include <map>
#include <optional>

namespace gradeloom {

namespace {

struct Candidate {
  std::string id;
  std::int64_t weight = 1;
  std::optional<std::string> holder;
};

std::vector<Candidate> candidates(const CourseInfo& course, const ConfigFile& arrangement,
                                  DivisionRequest::What what) {
  std::vector<Candidate> list;
  auto holderOf = [](const auto* entry) -> std::optional<std::string> {
    return entry ? entry->graderId : std::nullopt;
  };
  if (what == DivisionRequest::What::students) {
    list.reserve(course.studentsById.size());
    for (const auto& [id, enrollment] : course.studentsById)
      list.push_back({id, 1, holderOf(arrangement.students.find(id))});
  } else {
    list.reserve(course.groupsById.size());
    for (const auto& [id, group] : course.groupsById)
      list.push_back({id, std::max<std::int64_t>(group.membersCount, 0),
                      holderOf(arrangement.groups.find(id))});
  }
  return list;
}

// How much each staff member gets of `weight` so that the totals (baseline plus share) are as
// level as the baselines allow: everyone below the level is raised to it, the rest of an uneven
// division going one each to the first in order.
std::vector<std::int64_t> quotas(const std::vector<std::int64_t>& baseline, std::int64_t weight) {
  const std::size_t n = baseline.size();
  std::vector<bool> active(n, true);
  std::int64_t level = 0;
  for (bool changed = true; changed;) {
    changed = false;
    std::int64_t sum = weight, count = 0;
    for (std::size_t i = 0; i < n; ++i)
      if (active[i]) sum += baseline[i], ++count;
    if (count == 0) break;
    level = sum / count;
    for (std::size_t i = 0; i < n; ++i)
      if (active[i] && baseline[i] > level) active[i] = false, changed = true;
  }
  std::vector<std::int64_t> share(n, 0);
  std::int64_t given = 0;
  for (std::size_t i = 0; i < n; ++i)
    if (active[i]) given += share[i] = level - baseline[i];
  for (std::size_t i = 0; i < n && given < weight; ++i)
    if (active[i]) ++share[i], ++given;
  return share;
}

}  // namespace

DivisionPlan planDivision(const CourseInfo& course, const ConfigFile& arrangement,
                          const DivisionRequest& request) {
  DivisionPlan plan;
  const std::size_t staffCount = request.staffIds.size();
  std::vector<Candidate> all = candidates(course, arrangement, request.what);
  std::map<std::string, std::size_t> indexOf;
  for (std::size_t i = 0; i < staffCount; ++i) indexOf.emplace(request.staffIds[i], i);

  std::vector<std::int64_t> holds(staffCount, 0);
  std::vector<Candidate> items;
  std::int64_t weight = 0;
  for (Candidate& item : all) {
    auto chosen = item.holder ? indexOf.find(*item.holder) : indexOf.end();
    if (chosen != indexOf.end()) holds[chosen->second] += item.weight;
    if (request.everyone || !item.holder) {
      weight += item.weight;
      items.push_back(std::move(item));
    }
  }
  std::vector<std::int64_t> baseline =
      request.everyone ? std::vector<std::int64_t>(staffCount, 0) : holds;
  std::vector<std::int64_t> quota =
      staffCount == 0 ? std::vector<std::int64_t>{} : quotas(baseline, weight);
  std::vector<std::int64_t> got(staffCount, 0);

  std::size_t current = 0;
  std::size_t turn = 0;
  for (const Candidate& item : items) {
    if (staffCount == 0) break;
    std::size_t to = 0;
    if (request.mix) {
      // To whoever is furthest below their share; on a tie, in turn after the last one dealt.
      to = turn % staffCount;
      for (std::size_t step = 1; step < staffCount; ++step) {
        const std::size_t i = (turn + step) % staffCount;
        if (quota[i] - got[i] > quota[to] - got[to]) to = i;
      }
      turn = to + 1;
    } else {
      // One run each: move on once the share is reached (the last takes what is left).
      while (current + 1 < staffCount && got[current] >= quota[current]) ++current;
      to = current;
    }
    got[to] += item.weight;
    const std::string& staffId = request.staffIds[to];
    if (item.holder && *item.holder == staffId) continue;  // already theirs
    if (item.holder) ++plan.colleaguesClaimsChanged;
    plan.items.push_back({item.id, staffId});
  }
  for (std::size_t i = 0; i < staffCount; ++i)
    plan.shares.push_back({request.staffIds[i], holds[i], got[i], baseline[i] + got[i]});
  return plan;
}

}  // namespace gradeloom
