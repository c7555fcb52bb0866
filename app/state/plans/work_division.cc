#include "app/state/plans/work_division.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>

#include "app/state/plans/section_reach.h"

namespace gradeloom {

namespace {

// A student or a group, by its id's text (a division takes one kind at a time).
struct Candidate {
  std::string id;
  std::int64_t weight = 1;
  std::optional<UserId> holder;
};

std::vector<Candidate> candidates(const CourseInfo& course, const ConfigFile& arrangement,
                                  DivisionRequest::What what) {
  std::vector<Candidate> list;
  auto holderOf = [](const auto* entry) -> std::optional<UserId> {
    return entry ? entry->graderId : std::nullopt;
  };
  if (what == DivisionRequest::What::students) {
    list.reserve(course.studentsById.size());
    for (const auto& [id, enrollment] : course.studentsById)
      if (!enrollment.isTestStudent())
        list.push_back({id.text(), 1, holderOf(arrangement.students.find(id))});
  } else {
    list.reserve(course.groupsById.size());
    for (const auto& [id, group] : course.groupsById)
      list.push_back({id.text(), std::max<std::int64_t>(group.membersCount, 0),
                      holderOf(arrangement.groups.find(id))});
  }
  return list;
}

}  // namespace

std::vector<std::int64_t> levelShares(const std::vector<std::int64_t>& baseline,
                                      std::int64_t weight) {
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

namespace {

// What the chosen staff hold now (weighed), and the items to divide, in the list's order.
struct Scope {
  std::vector<std::int64_t> holds;
  std::vector<Candidate> items;
  std::int64_t weight = 0;
};

Scope scopeOf(const CourseInfo& course, const ConfigFile& arrangement,
              const DivisionRequest& request) {
  std::map<UserId, std::size_t> indexOf;
  for (std::size_t i = 0; i < request.staffIds.size(); ++i) indexOf.emplace(request.staffIds[i], i);
  Scope scope;
  scope.holds.assign(request.staffIds.size(), 0);
  for (Candidate& item : candidates(course, arrangement, request.what)) {
    auto chosen = item.holder ? indexOf.find(*item.holder) : indexOf.end();
    if (chosen != indexOf.end()) scope.holds[chosen->second] += item.weight;
    if (request.everyone || !item.holder) {
      scope.weight += item.weight;
      scope.items.push_back(std::move(item));
    }
  }
  return scope;
}

// Gives `item` to `staffId` in the plan unless it is theirs already.
void give(DivisionPlan& plan, const Candidate& item, const UserId& staffId) {
  if (item.holder && *item.holder == staffId) return;
  if (item.holder) ++plan.colleaguesClaimsChanged;
  plan.items.push_back({item.id, staffId});
}

// Whole sections to each staff member: the sections that only some may take first, then the
// biggest, each to whoever of those who may take it has the smallest total so far.
DivisionPlan planBySection(const CourseInfo& course, const ConfigFile& arrangement,
                           const DivisionRequest& request) {
  DivisionPlan plan;
  const std::size_t staffCount = request.staffIds.size();
  std::vector<const Section*> sections;
  for (const auto& [id, section] : course.sectionsById) sections.push_back(&section);

  // Who may take which section: a member limited to their sections only those.
  std::vector<std::vector<bool>> mayTake(staffCount, std::vector<bool>(sections.size(), true));
  for (std::size_t i = 0; i < staffCount; ++i) {
    const Enrollment* staff = course.ta(request.staffIds[i]);
    if (!staff || !staff->limitedToSection) continue;
    for (std::size_t k = 0; k < sections.size(); ++k) {
      const auto& members = sections[k]->members;
      mayTake[i][k] =
          std::find(members.begin(), members.end(), request.staffIds[i]) != members.end();
    }
  }
  std::vector<std::size_t> takers(sections.size(), 0);
  for (std::size_t i = 0; i < staffCount; ++i)
    for (std::size_t k = 0; k < sections.size(); ++k) takers[k] += mayTake[i][k] ? 1 : 0;

  // Each student's section: the first, in the course's order, that someone may take.
  std::map<std::string, std::size_t> home;
  for (std::size_t k = 0; k < sections.size(); ++k)
    if (takers[k] > 0)
      for (const UserId& member : sections[k]->members) home.emplace(member.text(), k);

  Scope scope = scopeOf(course, arrangement, request);
  std::vector<std::int64_t> weight(sections.size(), 0);
  for (const Candidate& item : scope.items) {
    auto found = home.find(item.id);
    if (found == home.end())
      ++plan.studentsLeft;
    else
      ++weight[found->second];
  }

  std::vector<std::size_t> order;
  for (std::size_t k = 0; k < sections.size(); ++k)
    if (weight[k] > 0) order.push_back(k);
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    if (takers[a] != takers[b]) return takers[a] < takers[b];
    return weight[a] > weight[b];
  });
  std::vector<std::int64_t> baseline =
      request.everyone ? std::vector<std::int64_t>(staffCount, 0) : scope.holds;
  std::vector<std::int64_t> got(staffCount, 0);
  std::vector<std::optional<std::size_t>> owner(sections.size());
  for (std::size_t k : order) {
    std::optional<std::size_t> best;
    for (std::size_t i = 0; i < staffCount; ++i)
      if (mayTake[i][k] && (!best || baseline[i] + got[i] < baseline[*best] + got[*best])) best = i;
    if (!best) continue;  // no chosen member: counted in studentsLeft below
    owner[k] = best;
    got[*best] += weight[k];
  }

  for (const Candidate& item : scope.items) {
    auto found = home.find(item.id);
    if (found == home.end()) continue;
    if (const auto& to = owner[found->second])
      give(plan, item, request.staffIds[*to]);
    else
      ++plan.studentsLeft;
  }
  for (std::size_t i = 0; i < staffCount; ++i) {
    StaffShare share{request.staffIds[i], scope.holds[i], got[i], baseline[i] + got[i], {}};
    for (std::size_t k = 0; k < sections.size(); ++k)
      if (owner[k] == i) share.sections.push_back(sections[k]->id);
    plan.shares.push_back(std::move(share));
  }
  return plan;
}

DivisionPlan planAmong(const CourseInfo& course, const ConfigFile& arrangement,
                       const DivisionRequest& request) {
  if (request.bySection && request.what == DivisionRequest::What::students)
    return planBySection(course, arrangement, request);
  DivisionPlan plan;
  const std::size_t staffCount = request.staffIds.size();
  Scope scope = scopeOf(course, arrangement, request);
  std::vector<std::int64_t> baseline =
      request.everyone ? std::vector<std::int64_t>(staffCount, 0) : scope.holds;
  std::vector<std::int64_t> quota =
      staffCount == 0 ? std::vector<std::int64_t>{} : levelShares(baseline, scope.weight);
  std::vector<std::int64_t> got(staffCount, 0);
  // A member limited to their own sections takes only what lies within them.
  std::vector<std::optional<std::set<UserId>>> reach;
  for (const UserId& id : request.staffIds) reach.push_back(sectionReach(course, id));
  auto mayTake = [&](const Candidate& item, std::size_t i) {
    if (!reach[i]) return true;
    if (request.what == DivisionRequest::What::students)
      return reach[i]->count(UserId(item.id)) > 0;
    const Group* group = course.group(GroupId(item.id));
    return group && groupWithin(*group, *reach[i]);
  };

  // Whom each item goes to (nothing: nobody chosen may take it).
  std::vector<std::optional<std::size_t>> to(scope.items.size());
  auto everyoneMay = [&](const Candidate& item) {
    for (std::size_t i = 0; i < staffCount; ++i)
      if (!mayTake(item, i)) return false;
    return true;
  };
  // First what only some may take: to whoever of them is furthest below their share (on a tie,
  // the first), so that the runs below are left what anyone may take.
  for (std::size_t k = 0; k < scope.items.size(); ++k) {
    const Candidate& item = scope.items[k];
    if (everyoneMay(item)) continue;
    for (std::size_t i = 0; i < staffCount; ++i)
      if (mayTake(item, i) && (!to[k] || quota[i] - got[i] > quota[*to[k]] - got[*to[k]]))
        to[k] = i;
    if (to[k])
      got[*to[k]] += item.weight;
    else
      ++plan.studentsLeft;
  }
  std::size_t current = 0;
  std::size_t turn = 0;
  for (std::size_t k = 0; k < scope.items.size() && staffCount > 0; ++k) {
    const Candidate& item = scope.items[k];
    if (!everyoneMay(item)) continue;
    std::size_t next = 0;
    if (request.mix) {
      // To whoever is furthest below their share; on a tie, in turn after the last one dealt.
      next = turn % staffCount;
      for (std::size_t step = 1; step < staffCount; ++step) {
        const std::size_t i = (turn + step) % staffCount;
        if (quota[i] - got[i] > quota[next] - got[next]) next = i;
      }
      turn = next + 1;
    } else {
      // One run each: move on once the share is reached (the last takes what is left).
      while (current + 1 < staffCount && got[current] >= quota[current]) ++current;
      next = current;
    }
    to[k] = next;
    got[next] += item.weight;
  }
  for (std::size_t k = 0; k < scope.items.size(); ++k)
    if (to[k]) give(plan, scope.items[k], request.staffIds[*to[k]]);
  for (std::size_t i = 0; i < staffCount; ++i)
    plan.shares.push_back({request.staffIds[i], scope.holds[i], got[i], baseline[i] + got[i], {}});
  return plan;
}

}  // namespace

DivisionPlan planDivision(const CourseInfo& course, const ConfigFile& arrangement,
                          const DivisionRequest& request) {
  const Assignment* moderated = tightestModeration(
      course, arrangement,
      request.what == DivisionRequest::What::students ? Grading::byStudent : Grading::byGroup);
  if (!moderated) return planAmong(course, arrangement, request);
  // Who grades it after the division: whoever keeps an item, and the members who get some.
  std::set<UserId> keeping;
  if (!request.everyone)
    for (const Candidate& item : candidates(course, arrangement, request.what))
      if (item.holder) keeping.insert(*item.holder);
  ModeratedTakers takers = moderatedTakers(moderated->graderCount, keeping, request.staffIds);
  ModerationLimit said{moderated->name, moderated->graderCount, std::move(takers.leftOut)};
  DivisionRequest allowed = request;
  allowed.staffIds = std::move(takers.allowed);
  if (said.leftOut.empty()) return planAmong(course, arrangement, request);
  DivisionPlan plan = planAmong(course, arrangement, allowed);
  // One share per chosen member in the request's order, those left out with nothing more.
  const Scope scope = scopeOf(course, arrangement, request);
  std::vector<StaffShare> shares;
  for (std::size_t i = 0; i < request.staffIds.size(); ++i) {
    auto planned = std::find_if(plan.shares.begin(), plan.shares.end(), [&](const StaffShare& s) {
      return s.staffId == request.staffIds[i];
    });
    if (planned != plan.shares.end()) {
      shares.push_back(*planned);
      continue;
    }
    const std::int64_t keeps = request.everyone ? 0 : scope.holds[i];
    shares.push_back({request.staffIds[i], scope.holds[i], 0, keeps, {}});
  }
  plan.shares = std::move(shares);
  plan.moderation = std::move(said);
  return plan;
}

}  // namespace gradeloom
