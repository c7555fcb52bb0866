// What the staff panel and the staff page show, computed without GTK.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/platform/date_time.h"
#include "app/state/course/course_info.h"

namespace gradeloom {

// How long the oldest waiting submission has waited: green up to 3 whole days (or a time in
// the future), amber from 4 to 7, red from 8.
enum class AgeColour { green, amber, red };
// Whole days from `oldest` to `now`, towards zero.
std::int64_t ageInDays(const DateTime& oldest, const DateTime& now);
AgeColour ageColour(std::int64_t days);

struct UngradedLine {
  std::string text;  // "12 ungraded"
  AgeColour colour = AgeColour::green;
  std::string description;  // for a screen reader: "oldest waiting 9 days"
  bool operator==(const UngradedLine&) const = default;
};

// One row of the staff panel.
struct StaffRow {
  UserId userId;
  std::string name;
  bool isMe = false;
  // The login line, then the claim counts that are above 0 ("3 assignments", "1 students"),
  // then the member's sections when the course has several ("sections: Lab 2 (only these)").
  std::vector<std::string> lines;
  std::optional<UngradedLine> ungraded;
};

// "loginId (sisUserId)" when the user has both; the one it has alone; nothing with neither.
// Canvas sends a missing id as null, which the record keeps as "null".
std::string loginLine(const User& user);

// "sections: Lab 1, Lab 3" for a course of several sections, "(only these)" after it for a
// member whose enrollment limits them to their own; empty for one in none. A line that starts a
// paragraph starts with a capital ("Sections: …"), a text of its own in each language.
enum class LineStart { lower, capital };
std::string sectionsLine(const CourseInfo& course, const Enrollment& enrollment,
                         LineStart start = LineStart::lower);

// "Course Staff (n)"; 0 when the course is not there.
std::string staffHeading(const CourseInfo* course);
// One row per teacher and TA in the course's order; an enrollment without its user record is
// listed by user id. Counts go by grader id alone, whatever an assignment's arrangement.
std::vector<StaffRow> staffRows(const CourseInfo* course, const std::optional<UserId>& me,
                                const DateTime& now);

// The test student's name marked as such ("Test Student" is left as it is).
std::string testStudentName(const std::string& name);

// One row of a staff member's grading queue. On an anonymously graded assignment the student
// is not named: "Anonymous submission" with a number that stays the submission's.
struct QueueRow {
  std::string student;
  std::string assignment;
  // Graded by anonymous id: the grading page opens by `anonymousId`, never by the student.
  bool anonymous = false;
  std::optional<std::string> anonymousId;
  // Moderated: a provisional grade leaves the work waiting until grades are published.
  bool moderated = false;
  std::string submitted;  // "2024-03-01 17:05:00.000Z"
  AssignmentId assignmentId;
  UserId studentId;
  DateTime submittedAt;
  bool operator==(const QueueRow&) const = default;
};
std::vector<QueueRow> queueRows(const CourseInfo& course, const UserId& staffId);
// The queue with the longest waiting first; rows submitted at the same time keep their order.
void sortOldestFirst(std::vector<QueueRow>& rows);

// How long a submission has waited, in the largest whole unit: "waiting 3 days", "waiting 1
// hour", "waiting 12 minutes", "waiting less than a minute" (also for a time in the future).
std::string waitWords(const DateTime& since, const DateTime& now);
// The time in the user's own zone with its offset: "2024-03-01 18:05:00 +01:00".
std::string localTimeText(const DateTime& time);

// "2024-03-01 17:05:00.000Z", microseconds added only when not zero.
std::string submittedAtText(const DateTime& time);

// What a staff member has claimed, by name (an entry the course does not know: empty text).
struct ClaimedItems {
  std::vector<std::string> assignments;
  std::vector<std::string> students;
  std::vector<std::string> groups;
  bool operator==(const ClaimedItems&) const = default;
};
ClaimedItems claimedItems(const CourseInfo& course, const ConfigFile& config,
                          const UserId& staffId);

}  // namespace gradeloom
