/*
 * Turns the course's staff, their ungraded submissions and their claims into rows and lines of
 * text. staffRows builds a row per staff member from loginLine, claimsOf and sectionsLine, then
 * sums up the ungraded work; queueRows spells out that same work as a row per submission, and
 * sortOldestFirst can reorder it afterwards. Claims live in three maps of the config, for
 * assignments, students and groups, and claimsOf and claimedItems match them by graderId. Ids that
 * cannot be resolved still yield a row or an entry, with an id or an empty text in place of the
 * name.
 */
#include "app/views/rows/staff_rows.h"

#include <glib.h>

#include <algorithm>

#include "app/platform/translation.h"

namespace gradeloom {

namespace {

constexpr std::int64_t kDayUs = 86400000000LL;

template <typename Map>
std::size_t claimsOf(const Map& map, const UserId& staffId) {
  std::size_t count = 0;
  // An entry without a grader equals no id, so a released claim is not counted.
  for (const auto& [key, entry] : map)
    if (entry.graderId == staffId) ++count;
  return count;
}

std::string userName(const Enrollment* enrollment) {
  return enrollment && enrollment->user ? enrollment->user->name : std::string();
}

// The name the submission came with, else the roster's; a student the roster does not hold
// (enrolled since it was read) is named by id rather than left blank.
std::string studentName(const CourseInfo& course, const Submission& submission) {
  const Enrollment* enrollment = course.student(submission.userId);
  std::string name = submission.userName ? *submission.userName : userName(enrollment);
  if (name.empty()) return formatted(_("user %s"), {submission.userId.text()});
  if (enrollment && enrollment->isTestStudent()) return testStudentName(name);
  return name;
}

}  // namespace

std::string testStudentName(const std::string& name) {
  // A name that is already "Test Student" is left alone, else it would read "Test Student (Test
  // Student)".
  return name == "Test Student" ? name : formatted(_("%s (Test Student)"), {name});
}

std::string sectionsLine(const CourseInfo& course, const Enrollment& enrollment, LineStart start) {
  if (course.sectionsById.size() < 2) return {};
  std::string names;
  for (const Section* section : course.sectionsOf(enrollment.userId))
    names += (names.empty() ? "" : ", ") + section->name;
  if (names.empty()) return {};
  const bool only = enrollment.limitedToSection;
  if (start == LineStart::capital)
    return formatted(only ? _("Sections: %s (only these)") : _("Sections: %s"), {names});
  return formatted(only ? _("sections: %s (only these)") : _("sections: %s"), {names});
}

std::int64_t ageInDays(const DateTime& oldest, const DateTime& now) {
  // Whole days, cut toward zero: 47 hours give 1, and a now slightly before oldest gives 0, a full
  // day or more before it a negative number.
  return (now.unixMicroseconds() - oldest.unixMicroseconds()) / kDayUs;
}

// 0 to 3 days are green, 4 to 7 amber, 8 and more red; negative days are green too.
AgeColour ageColour(std::int64_t days) {
  if (days >= 8) return AgeColour::red;
  if (days >= 4) return AgeColour::amber;
  return AgeColour::green;
}

std::string loginLine(const User& user) {
  // The literal text "null" counts as no id, so it does not appear on the line.
  auto known = [](const std::string& id) { return !id.empty() && id != "null"; };
  if (known(user.loginId) && known(user.sisUserId))
    return user.loginId + " (" + user.sisUserId + ")";
  if (known(user.loginId)) return user.loginId;
  if (known(user.sisUserId)) return user.sisUserId;
  return {};
}

std::string staffHeading(const CourseInfo* course) {
  return formatted(_("Course Staff (%s)"), {std::to_string(course ? course->staffById.size() : 0)});
}

std::vector<StaffRow> staffRows(const CourseInfo* course, const std::optional<UserId>& me,
                                const DateTime& now) {
  std::vector<StaffRow> rows;
  if (!course) return rows;
  rows.reserve(course->staffById.size());
  for (const auto& [userId, enrollment] : course->staffById) {
    StaffRow row;
    row.userId = userId;
    // Without its user record the enrollment still names the person by id.
    row.name = enrollment.user ? enrollment.user->name : formatted(_("user %s"), {userId.text()});
    // With nobody signed in, me is empty and equals no id, so no row is marked.
    row.isMe = userId == me;
    // A user record without a known login or SIS id gives an empty text and no line, while a
    // missing record is stated in words.
    const std::string login = enrollment.user ? loginLine(*enrollment.user) : _("(no user record)");
    if (!login.empty()) row.lines.push_back(login);
    const ConfigFile& config = course->configFile;
    struct Claims {
      std::size_t count;
      const char* one;
      const char* many;
    };
    const Claims counts[] = {
        {claimsOf(config.assignments, userId), "%lu assignment", "%lu assignments"},
        {claimsOf(config.students, userId), "%lu student", "%lu students"},
        {claimsOf(config.groups, userId), "%lu group", "%lu groups"}};
    for (const Claims& claims : counts)
      if (claims.count > 0) row.lines.push_back(counted(claims.count, claims.one, claims.many));
    if (std::string sections = sectionsLine(*course, enrollment); !sections.empty())
      row.lines.push_back(std::move(sections));
    const std::vector<Submission>& waiting = course->ungraded(userId);
    if (!waiting.empty()) {
      // The list is not empty here, so min_element has an element to point at; it is searched in
      // full because its order is not relied on.
      DateTime oldest = std::min_element(waiting.begin(), waiting.end(),
                                         [](const Submission& a, const Submission& b) {
                                           return a.submittedAt < b.submittedAt;
                                         })
                            ->submittedAt;
      std::int64_t days = ageInDays(oldest, now);
      // Days below zero are raised to 0 before the cast to unsigned, where they would turn into a
      // huge count.
      row.ungraded = UngradedLine{
          formatted(_("%s ungraded"), {std::to_string(waiting.size())}), ageColour(days),
          formatted(_("oldest waiting %s"),
                    {counted(static_cast<unsigned long>(std::max<std::int64_t>(days, 0)), "%lu day",
                             "%lu days")})};
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

std::string submittedAtText(const DateTime& time) {
  std::string text = time.toIso8601();
  if (auto t = text.find('T'); t != std::string::npos) text[t] = ' ';
  return text;
}

std::vector<QueueRow> queueRows(const CourseInfo& course, const UserId& staffId) {
  std::vector<QueueRow> rows;
  const std::vector<Submission>& waiting = course.ungraded(staffId);
  rows.reserve(waiting.size());
  for (const Submission& submission : waiting) {
    QueueRow row;
    const Assignment* assignment = course.assignment(submission.assignmentId);
    // Either sign is enough: the assignment hides its students, or the submission carries an
    // anonymous id. The row then shows the submission's id and studentName is not asked.
    row.anonymous = (assignment && assignment->anonymizeStudents) || submission.anonymousId;
    row.anonymousId = submission.anonymousId;
    row.moderated = assignment && assignment->moderatedGrading;
    if (row.anonymous) {
      row.student = formatted(_("Anonymous submission %s"), {submission.id});
    } else {
      row.student = studentName(course, submission);
    }
    if (submission.assignmentName) {
      row.assignment = *submission.assignmentName;
    } else if (assignment) {
      row.assignment = assignment->name;
    }
    row.submitted = submittedAtText(submission.submittedAt);
    // groupByAssignment groups by this id, and sortOldestFirst compares submittedAt, not the text
    // in submitted.
    row.assignmentId = submission.assignmentId;
    row.studentId = submission.userId;
    row.submittedAt = submission.submittedAt;
    rows.push_back(std::move(row));
  }
  return rows;
}

void sortOldestFirst(std::vector<QueueRow>& rows) {
  std::stable_sort(rows.begin(), rows.end(), [](const QueueRow& a, const QueueRow& b) {
    return a.submittedAt < b.submittedAt;
  });
}

std::string waitWords(const DateTime& since, const DateTime& now) {
  return formatted(_("waiting %s"), {elapsedWords(since, now)});
}

std::string localTimeText(const DateTime& time) {
  std::string text = localText(time, "%Y-%m-%d %H:%M:%S %:z");
  return text.empty() ? time.toIso8601() : text;
}

ClaimedItems claimedItems(const CourseInfo& course, const ConfigFile& config,
                          const UserId& staffId) {
  ClaimedItems items;
  // Claims are read from the config passed in, not from course.configFile; the course only
  // supplies the names.
  auto mine = [&staffId](const auto& entry) { return entry.graderId == staffId; };
  for (const auto& [id, entry] : config.assignments) {
    if (!mine(entry)) continue;
    const Assignment* assignment = course.assignment(entry.assignmentId);
    // An assignment the course does not hold still gets an entry, so the list is as long as the
    // number of claims.
    items.assignments.push_back(assignment ? assignment->name : std::string());
  }
  for (const auto& [id, entry] : config.students)
    if (mine(entry)) items.students.push_back(userName(course.student(entry.studentId)));
  for (const auto& [id, entry] : config.groups) {
    if (!mine(entry)) continue;
    const Group* group = course.group(entry.groupId);
    items.groups.push_back(group ? group->name : std::string());
  }
  return items;
}

}  // namespace gradeloom
