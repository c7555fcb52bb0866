/*
 * Files a course's records under their ids or names and divides its waiting submissions among the
 * graders. setUngradedSubmissions, fileUngradedAgain and updateUngraded each prepare one list in
 * listing order and pass it to fileUngraded, which alone rebuilds the two ungraded members. It
 * asks graderOf for each submission, so staffById and configFile must be filled before. A later
 * change to either does not move submissions by itself; fileUngradedAgain does that.
 */
#include "app/state/course_info.h"

#include <algorithm>
#include <iterator>
#include <unordered_map>

namespace gradeloom {

void CourseInfo::setEnrollments(const Json& enrollments) {
  for (const Json& element : requireArray(enrollments, "The enrollment list"))
    fileEnrollment(Enrollment::fromJson(element));
}

// Other types, such as observers, are dropped. The maps are keyed by user, so someone enrolled in
// two sections has one entry. The key is copied first because the enrollment is moved in the same
// call.
void CourseInfo::fileEnrollment(Enrollment enrollment) {
  if (enrollment.type == "StudentEnrollment") {
    std::string key = enrollment.userId;
    studentsById.set(key, std::move(enrollment));
  } else if (enrollment.type == "TaEnrollment" || enrollment.type == "TeacherEnrollment") {
    std::string key = enrollment.userId;
    staffById.set(key, std::move(enrollment));
  }
}

void CourseInfo::setGroups(const Json& groups) {
  for (const Json& element : requireArray(groups, "The group list"))
    fileGroup(Group::fromJson(element));
}

void CourseInfo::fileGroup(Group group) {
  std::string key = group.id;
  groupsById.set(key, std::move(group));
}

void CourseInfo::setAssignmentGroups(const Json& assignmentGroups) {
  for (const Json& element : requireArray(assignmentGroups, "The assignment group list"))
    fileAssignmentGroup(AssignmentGroup::fromJson(element));
}

void CourseInfo::fileAssignmentGroup(AssignmentGroup group) {
  for (const Assignment& a : group.assignments) assignmentsById.set(a.id, a);
  std::string key = group.name;
  assignmentGroupsByName.set(key, std::move(group));
}

// Nothing means that nobody is responsible yet: the assignment has no arrangement, is autograded
// or undecided, or its student or group is unclaimed. With grading by group, a submission without
// a group has no grader either, even if its student is claimed.
std::optional<std::string> CourseInfo::graderOf(const Submission& submission) const {
  const AssignmentGrading* arrangement = configFile.assignments.find(submission.assignmentId);
  if (!arrangement) return std::nullopt;
  switch (arrangement->grading) {
    case Grading::undefined:
    case Grading::autograded:
      return std::nullopt;
    case Grading::single:
      return arrangement->graderId;
    case Grading::byStudent: {
      const StudentGrading* claim = configFile.students.find(submission.userId);
      return claim ? claim->graderId : std::nullopt;
    }
    case Grading::byGroup: {
      if (!submission.groupId) return std::nullopt;
      const GroupGrading* claim = configFile.groups.find(*submission.groupId);
      return claim ? claim->graderId : std::nullopt;
    }
  }
  return std::nullopt;
}

void CourseInfo::setUngradedSubmissions(std::vector<Submission> submissions) {
  for (std::size_t i = 0; i < submissions.size(); ++i)
    submissions[i].listed = static_cast<std::uint32_t>(i);
  fileUngraded(std::move(submissions));
}

// Empties the current lists into one, restores the listing order by `listed`, and divides it anew.
// The numbers themselves stay, so a submission that changes grader keeps its place relative to the
// others.
void CourseInfo::fileUngradedAgain() {
  std::size_t total = ungradedWithoutGrader.size();
  for (const auto& [grader, list] : ungradedByGrader) total += list.size();
  std::vector<Submission> all;
  all.reserve(total);
  auto take = [&all](std::vector<Submission>& list) {
    std::move(list.begin(), list.end(), std::back_inserter(all));
  };
  for (auto& [grader, list] : ungradedByGrader) take(list);
  take(ungradedWithoutGrader);
  std::sort(all.begin(), all.end(),
            [](const Submission& a, const Submission& b) { return a.listed < b.listed; });
  fileUngraded(std::move(all));
}

void CourseInfo::updateUngraded(std::vector<Submission> waiting,
                                const std::set<std::string>& done) {
  // Held records with these ids are dropped, whether graded or about to be replaced. An id in both
  // `done` and `waiting` stays waiting, because `done` removes only what was held before.
  std::set<std::string> replaced = done;
  for (const Submission& s : waiting) replaced.insert(s.id);
  std::vector<Submission> all;
  std::uint32_t next = 0;
  auto keep = [&](std::vector<Submission>& list) {
    for (Submission& s : list) {
      // Counted for dropped records too, so new numbers start above every number held so far. With
      // 0, 1 and 2 held, 1 done and one new submission, the new one gets 3 and the order is 0, 2,
      // 3.
      next = std::max(next, s.listed + 1);
      if (!replaced.contains(s.id)) all.push_back(std::move(s));
    }
  };
  for (auto& [grader, list] : ungradedByGrader) keep(list);
  keep(ungradedWithoutGrader);
  // One record per id: a submission graded and then submitted again comes in both listings.
  std::unordered_map<std::string, std::size_t> placed;
  for (Submission& s : waiting) {
    auto [at, fresh] = placed.emplace(s.id, all.size());
    if (!fresh) {
      all[at->second] = std::move(s);
      continue;
    }
    s.listed = next++;
    all.push_back(std::move(s));
  }
  std::sort(all.begin(), all.end(),
            [](const Submission& a, const Submission& b) { return a.listed < b.listed; });
  fileUngraded(std::move(all));
}

void CourseInfo::fileUngraded(std::vector<Submission> submissions) {
  OrderedMap<std::string, std::vector<Submission>> lists;
  // Each staff member gets a list, even an empty one. A grader who is not among the staff has
  // none, so submissions claimed by such a person go to those without a grader.
  for (const auto& [staffId, enrollment] : staffById) lists.set(staffId, {});
  // Each list is sized once: where every submission goes is found first (the map's values do
  // not move while it grows no further).
  std::vector<std::vector<Submission>*> targets(submissions.size(), nullptr);
  std::unordered_map<std::vector<Submission>*, std::size_t> sizes;
  for (std::size_t i = 0; i < submissions.size(); ++i) {
    auto grader = graderOf(submissions[i]);
    if (!grader) continue;
    if (auto* list = lists.find(*grader)) {
      targets[i] = list;
      ++sizes[list];
    }
  }
  for (const auto& [list, size] : sizes) list->reserve(size);
  std::vector<Submission> withoutGrader;
  // Runs in the order given and only appends, so each list keeps the listing order its caller
  // prepared.
  for (std::size_t i = 0; i < submissions.size(); ++i) {
    if (targets[i])
      targets[i]->push_back(std::move(submissions[i]));
    else
      withoutGrader.push_back(std::move(submissions[i]));
  }
  ungradedByGrader = std::move(lists);
  ungradedWithoutGrader = std::move(withoutGrader);
}

const std::vector<Submission>& CourseInfo::ungraded(const std::string& graderId) const {
  // Shared by all calls, so that a reference can be returned for an unknown grader without adding
  // a list.
  static const std::vector<Submission> none;
  const auto* list = ungradedByGrader.find(graderId);
  return list ? *list : none;
}

}  // namespace gradeloom
