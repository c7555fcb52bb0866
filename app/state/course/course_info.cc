#include "app/state/course/course_info.h"

#include <algorithm>
#include <iterator>
#include <unordered_map>

namespace gradeloom {

void CourseInfo::setEnrollments(const Json& enrollments) {
  for (const Json& element : requireArray(enrollments, "The enrollment list"))
    fileEnrollment(Enrollment::fromJson(element));
}

void CourseInfo::fileEnrollment(Enrollment enrollment) {
  if (enrollment.type == "StudentEnrollment" || enrollment.isTestStudent()) {
    UserId key = enrollment.userId;
    studentsById.set(key, std::move(enrollment));
  } else if (enrollment.type == "TaEnrollment" || enrollment.type == "TeacherEnrollment") {
    UserId key = enrollment.userId;
    staffById.set(key, std::move(enrollment));
  }
}

void CourseInfo::setGroups(const Json& groups) {
  for (const Json& element : requireArray(groups, "The group list"))
    fileGroup(Group::fromJson(element));
}

void CourseInfo::fileGroup(Group group) {
  GroupId key = group.id;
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

std::optional<UserId> CourseInfo::graderOf(const Submission& submission) const {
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
  std::vector<std::vector<Submission>> parts;
  parts.push_back(std::move(submissions));
  fileUngraded(std::move(parts));
}

void CourseInfo::setUngradedParts(std::vector<std::vector<Submission>> parts) {
  fileUngraded(std::move(parts));
}

void CourseInfo::fileUngradedAgain() {
  std::vector<std::vector<Submission>> parts;
  for (auto& [grader, list] : ungradedByGrader) parts.push_back(std::move(list));
  parts.push_back(std::move(ungradedWithoutGrader));
  fileUngraded(std::move(parts));
}

void CourseInfo::updateUngraded(std::vector<Submission> waiting,
                                const std::set<std::string>& done) {
  std::set<std::string> replaced = done;
  for (const Submission& s : waiting) replaced.insert(s.id);
  std::uint32_t next = 0;
  std::vector<std::vector<Submission>> parts;
  auto keep = [&](std::vector<Submission>& list) {
    for (const Submission& s : list) next = std::max(next, s.listed + 1);
    std::erase_if(list, [&replaced](const Submission& s) { return replaced.contains(s.id); });
    parts.push_back(std::move(list));
  };
  for (auto& [grader, list] : ungradedByGrader) keep(list);
  keep(ungradedWithoutGrader);
  // One record per id: a submission graded and then submitted again comes in both listings;
  // the later record takes the earlier one's place at the end.
  std::vector<Submission> fresh;
  std::unordered_map<std::string, std::size_t> placed;
  for (Submission& s : waiting) {
    auto [at, isNew] = placed.emplace(s.id, fresh.size());
    if (!isNew) {
      s.listed = fresh[at->second].listed;
      fresh[at->second] = std::move(s);
      continue;
    }
    s.listed = next++;
    fresh.push_back(std::move(s));
  }
  parts.push_back(std::move(fresh));
  fileUngraded(std::move(parts));
}

void CourseInfo::fileUngraded(std::vector<std::vector<Submission>> parts) {
  OrderedMap<UserId, std::vector<Submission>> lists;
  for (const auto& [staffId, enrollment] : staffById) lists.set(staffId, {});
  std::vector<Submission> withoutGrader;
  // Each list is sized once: where every submission goes is found first (the map's values do
  // not move while it grows no further).
  std::vector<std::vector<std::vector<Submission>*>> targets(parts.size());
  std::unordered_map<std::vector<Submission>*, std::size_t> sizes;
  for (std::size_t part = 0; part < parts.size(); ++part) {
    targets[part].reserve(parts[part].size());
    for (const Submission& submission : parts[part]) {
      std::vector<Submission>* list = &withoutGrader;
      if (auto grader = graderOf(submission))
        if (auto* own = lists.find(*grader)) list = own;
      targets[part].push_back(list);
      ++sizes[list];
    }
  }
  for (const auto& [list, size] : sizes) list->reserve(size);
  // Each part goes as soon as it is filed, so that the waiting work is held about once.
  for (std::size_t part = 0; part < parts.size(); ++part) {
    for (std::size_t i = 0; i < parts[part].size(); ++i)
      targets[part][i]->push_back(std::move(parts[part][i]));
    std::vector<Submission>().swap(parts[part]);
    std::vector<std::vector<Submission>*>().swap(targets[part]);
  }
  const auto inListingOrder = [](std::vector<Submission>& list) {
    const auto before = [](const Submission& a, const Submission& b) {
      return a.listed < b.listed;
    };
    if (!std::is_sorted(list.begin(), list.end(), before))
      std::sort(list.begin(), list.end(), before);
  };
  for (auto& [grader, list] : lists) inListingOrder(list);
  inListingOrder(withoutGrader);
  ungradedByGrader = std::move(lists);
  ungradedWithoutGrader = std::move(withoutGrader);
}

std::vector<const Section*> CourseInfo::sectionsOf(const UserId& userId) const {
  std::vector<const Section*> found;
  for (const auto& [id, section] : sectionsById)
    if (std::find(section.members.begin(), section.members.end(), userId) != section.members.end())
      found.push_back(&section);
  return found;
}

const std::vector<Submission>& CourseInfo::ungraded(const UserId& graderId) const {
  static const std::vector<Submission> none;
  const auto* list = ungradedByGrader.find(graderId);
  return list ? *list : none;
}

}  // namespace gradeloom
