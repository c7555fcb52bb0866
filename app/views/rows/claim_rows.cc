/*
 * Turns the course into the rows of the students and groups panels and puts the student rows in a
 * chosen order. studentRows and groupRows walk the same path: look up the claim, drop the row if
 * passes refuses it, fetch the grader's name through a Graders cache that lasts one call, then let
 * setClaim fill the claim fields. orderStudentRows runs on the finished rows and reads back what
 * studentRows stored: text for the name, claimedBy for the grader, subject for the section. A null
 * course gives no rows and a heading count of 0.
 */
#include "app/views/rows/claim_rows.h"

#include <glib.h>

#include <algorithm>
#include <limits>
#include <unordered_map>
#include <unordered_set>

#include "app/platform/translation.h"
#include "app/views/rows/staff_rows.h"

namespace gradeloom {

namespace {

// A null graderId means that nobody holds the claim. With nobody signed in, mine lets no row
// through, not even unclaimed ones.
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
void setClaim(KeyedRow& row, const UserId* graderId, const std::string& graderText,
              const std::optional<UserId>& currentUserId) {
  if (graderId) {
    row.claimText = _("claimed");
    row.claimTone =
        currentUserId && *graderId == *currentUserId ? RowTone::claimedByMe : RowTone::claimed;
    row.claimedBy = graderText;
  } else {
    row.claimText = _("claim");
    row.claimTone = RowTone::unclaimed;
  }
}

// A named string, so that the choice between it and a cached grader name yields a reference and
// copies nothing.
const std::string kNobody;

// What tells a student apart from another of the same name: the login, else the SIS id, else
// Canvas's id.
const std::string& loginOf(const User& user) {
  if (!user.loginId.empty()) return user.loginId;
  if (!user.sisUserId.empty()) return user.sisUserId;
  return user.id.text();
}

// Graders' names, looked up once per rebuild (a handful of staff grade thousands of rows).
struct Graders {
  const CourseInfo& course;
  std::unordered_map<UserId, std::string> names;
  // The reference stays good while later names are added: an unordered_map may rehash, but it does
  // not move its elements.
  const std::string& of(const UserId& graderId) {
    auto found = names.find(graderId);
    if (found == names.end()) found = names.emplace(graderId, graderName(course, graderId)).first;
    return found->second;
  }
};

}  // namespace

std::string label(StudentOrder order) {
  switch (order) {
    case StudentOrder::listed:
      return _("As listed");
    case StudentOrder::name:
      return _("By name");
    case StudentOrder::grader:
      return _("By grader");
    case StudentOrder::section:
      return _("By section");
  }
  return {};
}

void orderStudentRows(std::vector<KeyedRow>& rows, StudentOrder order, const CourseInfo& course) {
  if (order == StudentOrder::listed) return;
  std::unordered_map<std::string_view, std::size_t> firstSection;
  if (order == StudentOrder::section) {
    std::size_t index = 0;
    for (const auto& [id, section] : course.sectionsById) {
      // emplace keeps the entry already there, so a student listed in sections 0 and 2 stays at 0,
      // the first.
      for (const UserId& member : section.members) firstSection.emplace(member.text(), index);
      ++index;
    }
  }
  auto collationKey = [](const std::string& text) {
    // Plain byte comparison of these keys gives the order of the current locale. GLib allocates
    // the key, hence the g_free once it is copied.
    gchar* key = g_utf8_collate_key(text.c_str(), static_cast<gssize>(text.size()));
    std::string out = key;
    g_free(key);
    return out;
  };
  // Each row's place in the order, worked out once: (rank, collation key).
  using SortKey = std::pair<std::size_t, std::string>;
  std::vector<std::pair<SortKey, std::size_t>> keyed;
  keyed.reserve(rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const KeyedRow& row = rows[i];
    SortKey key;
    if (order == StudentOrder::name) {
      key = {0, collationKey(row.text)};
    } else if (order == StudentOrder::grader) {
      // Rank 0 goes before rank 1 whatever the collation key, which puts the unclaimed rows after
      // the claimed ones.
      key = row.claimedBy.empty() ? SortKey{1, {}} : SortKey{0, collationKey(row.claimedBy)};
    } else {
      const auto found = firstSection.find(row.subject);
      // The largest rank puts students of no section last. The empty text leaves members of one
      // section tied, so they stay as listed.
      key = {found == firstSection.end() ? std::numeric_limits<std::size_t>::max() : found->second,
             {}};
    }
    keyed.emplace_back(std::move(key), i);
  }
  // Only the keys are compared, not the indices; equal keys keep their listed order because the
  // sort is stable.
  std::stable_sort(keyed.begin(), keyed.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<KeyedRow> ordered;
  ordered.reserve(rows.size());
  for (const auto& [key, index] : keyed) ordered.push_back(std::move(rows[index]));
  rows = std::move(ordered);
}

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
      // operator[] starts a missing line as empty, so the first group brings the prefix and later
      // ones a space: "groups: A", then "groups: A B".
      std::string& line = groupsLine[member.text()];
      line += line.empty() ? _("groups: ") : " ";
      line += group.name;
    }
  }

  // Two students of one name are told apart by their logins, in the row and in what is said.
  std::unordered_map<std::string_view, int> namesSeen;
  // Enrollments without a user record are not counted, since their row shows an id, which needs no
  // login beside it.
  for (const auto& [userId, enrollment] : course->studentsById)
    if (enrollment.user) ++namesSeen[enrollment.user->name];

  Graders graders{*course, {}};
  rows.reserve(course->studentsById.size());
  for (const auto& [userId, enrollment] : course->studentsById) {
    const StudentGrading* claim = course->configFile.students.find(userId);
    // Null both for no claim and for a claim without a grader, so a released claim counts as
    // unclaimed from here on.
    const UserId* graderId = claim && claim->graderId ? &*claim->graderId : nullptr;
    if (!passes(filter, graderId, currentUserId)) continue;

    const std::string& shownName =
        enrollment.user ? enrollment.user->name : enrollment.userId.text();
    std::string name = enrollment.isTestStudent() ? testStudentName(shownName) : shownName;
    // The count is of the bare names: two students named Sam become "Sam (sam1)" and "Sam (sam2)".
    // The name made here also goes into subjectName below.
    if (enrollment.user && namesSeen[enrollment.user->name] > 1)
      name = formatted(_("%s (%s)"), {name, loginOf(*enrollment.user)});
    const std::string& grader = graderId ? graders.of(*graderId) : kNobody;
    KeyedRow row;
    row.key = userId.text();
    row.text = name;
    row.subject = userId.text();
    setClaim(row, graderId, grader, currentUserId);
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
      // Release belongs to this child line, not to the student's row; subject and subjectName tell
      // whose claim it is.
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
    // Skipped before namesSeen is touched, so a group without members does not use up the plain
    // key of its name.
    if (group.membersCount == 0) continue;
    // Names are free text: the first group of a name is keyed by it, a later one by name and
    // id. Both sorts of key are taken before the filter, so a key never moves between groups.
    const bool firstOfName = namesSeen.insert(group.name).second;
    const GroupGrading* claim = course->configFile.groups.find(groupId);
    const UserId* graderId = claim && claim->graderId ? &*claim->graderId : nullptr;
    if (!passes(filter, graderId, currentUserId)) continue;

    const std::string& grader = graderId ? graders.of(*graderId) : kNobody;
    KeyedRow row;
    // Two groups named Team with ids 7 and 9 get the keys "Team" and "Team #9", even when the
    // filter hides the first.
    row.key = firstOfName ? group.name : group.name + " #" + groupId;
    row.text = formatted(_("%s (%s)"),
                         {group.name, counted(group.membersCount, "%lu member", "%lu members")});
    row.subject = groupId.text();
    row.subjectName = group.name;
    setClaim(row, graderId, grader, currentUserId);
    if (graderId) {
      // Unlike in studentRows, the grader shares the row's own text on a second line, because the
      // children here are the members.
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
