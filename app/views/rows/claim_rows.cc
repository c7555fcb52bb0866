#include "app/views/rows/claim_rows.h"

#include <unordered_map>
#include <unordered_set>

#include "app/platform/translation.h"
#include "app/views/rows/staff_rows.h"

namespace gradeloom {

namespace {

bool passes(StudentGroupFilter filter, const UserId* graderId,
            const std::optional<UserId>& currentUserId) {
  switch (filter) {
    case StudentGroupFilter::all:
      return true;
    case StudentGroupFilter::unclaimed:
      return !graderId;
    case StudentGroupFilter::mine:
      return graderId && currentUserId && *graderId == *currentUserId;
  }
  return true;
}

// The claim label. Pressing it claims, whoever holds the claim now.
void setClaim(KeyedRow& row, const UserId* graderId, const std::string& graderText) {
  if (graderId) {
    row.claimText = _("claimed");
    row.claimTone = RowTone::claimed;
    row.claimedBy = graderText;
  } else {
    row.claimText = _("claim");
    row.claimTone = RowTone::unclaimed;
  }
}

const std::string kNobody;

// Graders' names, looked up once per rebuild (a handful of staff grade thousands of rows).
struct Graders {
  const CourseInfo& course;
  std::unordered_map<UserId, std::string> names;
  const std::string& of(const UserId& graderId) {
    auto found = names.find(graderId);
    if (found == names.end()) found = names.emplace(graderId, graderName(course, graderId)).first;
    return found->second;
  }
};

}  // namespace

std::string graderName(const CourseInfo& course, const UserId& graderId) {
  const Enrollment* staff = course.ta(graderId);
  if (staff && staff->user) return staff->user->name;
  return formatted(_("user %s (not on the course staff)"), {graderId.text()});
}

std::string studentsHeading(const CourseInfo* course) {
  return formatted(_("Students (%s)"), {std::to_string(course ? course->studentsById.size() : 0)});
}

std::string groupsHeading(const CourseInfo* course) {
  return formatted(_("Student Groups (%s)"),
                   {std::to_string(course ? course->groupsById.size() : 0)});
}

std::vector<KeyedRow> studentRows(const CourseInfo* course, StudentGroupFilter filter,
                                  const std::optional<UserId>& currentUserId) {
  std::vector<KeyedRow> rows;
  if (!course) return rows;

  // Each student's groups, in the groups' order, found in one pass over the groups.
  std::unordered_map<std::string_view, std::string> groupsLine;
  groupsLine.reserve(course->studentsById.size());
  for (const auto& [id, group] : course->groupsById) {
    for (const UserId& member : group.members) {
      std::string& line = groupsLine[member.text()];
      line += line.empty() ? _("groups: ") : " ";
      line += group.name;
    }
  }

  Graders graders{*course, {}};
  rows.reserve(course->studentsById.size());
  for (const auto& [userId, enrollment] : course->studentsById) {
    const StudentGrading* claim = course->configFile.students.find(userId);
    const UserId* graderId = claim && claim->graderId ? &*claim->graderId : nullptr;
    if (!passes(filter, graderId, currentUserId)) continue;

    const std::string& shownName =
        enrollment.user ? enrollment.user->name : enrollment.userId.text();
    const std::string name = enrollment.isTestStudent() ? testStudentName(shownName) : shownName;
    const std::string& grader = graderId ? graders.of(*graderId) : kNobody;
    KeyedRow row;
    row.key = userId.text();
    row.text = name;
    row.subject = userId.text();
    setClaim(row, graderId, grader);
    row.children.reserve(2);
    if (auto line = groupsLine.find(userId.text()); line != groupsLine.end()) {
      KeyedRow groups;
      groups.key = userId + "_groups";
      groups.text = std::move(line->second);
      row.children.push_back(std::move(groups));
    }
    if (graderId) {
      KeyedRow graded;
      graded.key = userId + "_grader";
      graded.text = formatted(_("graded by: %s"), {grader});
      graded.releasable = true;
      graded.subject = userId.text();
      graded.subjectName = name;
      row.children.push_back(std::move(graded));
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

std::vector<KeyedRow> groupRows(const CourseInfo* course, StudentGroupFilter filter,
                                const std::optional<UserId>& currentUserId) {
  std::vector<KeyedRow> rows;
  if (!course) return rows;
  std::unordered_set<std::string_view> namesSeen;
  Graders graders{*course, {}};
  for (const auto& [groupId, group] : course->groupsById) {
    if (group.membersCount == 0) continue;
    // Names are free text: the first group of a name is keyed by it, a later one by name and
    // id. Both sorts of key are taken before the filter, so a key never moves between groups.
    const bool firstOfName = namesSeen.insert(group.name).second;
    const GroupGrading* claim = course->configFile.groups.find(groupId);
    const UserId* graderId = claim && claim->graderId ? &*claim->graderId : nullptr;
    if (!passes(filter, graderId, currentUserId)) continue;

    const std::string& grader = graderId ? graders.of(*graderId) : kNobody;
    KeyedRow row;
    row.key = firstOfName ? group.name : group.name + " #" + groupId;
    row.text = formatted(_("%s (%s)"),
                         {group.name, counted(group.membersCount, "%lu member", "%lu members")});
    row.subject = groupId.text();
    row.subjectName = group.name;
    setClaim(row, graderId, grader);
    if (graderId) {
      row.text += "\n" + formatted(_("graded by: %s"), {grader});
      row.releasable = true;
    }
    row.children.reserve(group.members.size());
    for (const UserId& member : group.members) {
      KeyedRow memberRow;
      memberRow.key = member.text();
      const Enrollment* student = course->student(member);
      memberRow.text = student && student->user ? student->user->name : member.text();
      row.children.push_back(std::move(memberRow));
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

}  // namespace gradeloom
