/*
 * Checks the text and order that staff lists, grading queues, reports and SpeedGrader links show
 * for a course. Most tests start from the `course()` fixture, change the one thing they are about,
 * and compare the rows built from it. Ages are measured from the fixed `kNow`, so results do not
 * drift with the clock. Parameterised suites cover the boundaries of colours, waiting words, login
 * lines and addresses. The last tests cover which rows stay in place on a refresh and how a queue
 * is grouped under headings.
 */
#include "app/views/rows/staff_rows.h"

#include <gtest/gtest.h>

#include "app/state/canvas_api/grading_page.h"
#include "app/views/rows/queue_headings.h"
#include "app/views/rows/report_model.h"
#include "app/views/rows/rows_in_place.h"
#include "tests/support/course_records.h"

namespace gradeloom {
namespace {

constexpr std::int64_t kHourUs = 3600LL * 1000000;
constexpr std::int64_t kDayUs = 24 * kHourUs;
const DateTime kNow = DateTime::fromUnixMicroseconds(1'700'000'000'000'000LL);

// A negative argument gives a time after `kNow`, which the InTheFuture cases use.
DateTime ago(std::int64_t us) {
  return DateTime::fromUnixMicroseconds(kNow.unixMicroseconds() - us);
}

using testing::person;

// The id joins both parts, such as "a8-u2", so submissions of different students or assignments
// stay distinct.
Submission waiting(const std::string& assignment, const std::string& student, DateTime at) {
  Submission s;
  s.assignmentId = AssignmentId(assignment);
  s.userId = UserId(student);
  s.submittedAt = at;
  s.id = assignment + "-" + student;
  return s;
}

struct AgeCase {
  const char* name;
  std::int64_t age;
  AgeColour colour;
};

class AgeColourTest : public ::testing::TestWithParam<AgeCase> {};

// The age is cut to whole days before the colour is chosen, so hours within a day never change it.
TEST_P(AgeColourTest, ColoursByWholeDays) {
  EXPECT_EQ(ageColour(ageInDays(ago(GetParam().age), kNow)), GetParam().colour);
}

// Green lasts through day 3, amber covers days 4 to 7 and red starts at 8. One microsecond short
// of eight days still counts as 7 and stays amber. A submission time in the future is green, not
// an error.
INSTANTIATE_TEST_SUITE_P(
    Boundaries, AgeColourTest,
    ::testing::Values(AgeCase{"ThreeDays23Hours", 3 * kDayUs + 23 * kHourUs, AgeColour::green},
                      AgeCase{"FourDays", 4 * kDayUs, AgeColour::amber},
                      AgeCase{"SevenDays23Hours", 7 * kDayUs + 23 * kHourUs, AgeColour::amber},
                      AgeCase{"EightDays", 8 * kDayUs, AgeColour::red},
                      AgeCase{"InTheFuture", -9 * kDayUs, AgeColour::green},
                      AgeCase{"JustUnderEightDays", 8 * kDayUs - 1, AgeColour::amber}),
    [](const auto& info) { return std::string(info.param.name); });

// The gaps here are deliberate inputs that later tests count on: s3 has an enrollment but no user,
// a9 and a7 are claimed in the config file without an assignment record, and a7 has no grader. The
// insertion order of staff and claims is also the order the tests expect in rows and lists, so
// adding an entry changes several expectations.
CourseInfo course() {
  CourseInfo c("Algebra");
  c.staffById.set("s1", person("s1", "Dana", "TaEnrollment"));
  c.staffById.set("s2", person("s2", "Ravi", "TeacherEnrollment"));
  Enrollment noUser;
  noUser.userId = "s3";
  c.staffById.set("s3", noUser);
  c.studentsById.set("u1", person("u1", "Ada", "StudentEnrollment"));
  c.studentsById.set("u2", person("u2", "Bob", "StudentEnrollment"));
  Group g;
  g.id = "g1";
  g.name = "Team";
  c.groupsById.set("g1", g);
  c.assignmentsById.set("a1", Assignment{"a1", "Heaps"});
  c.configFile.assignments.set("a1", AssignmentGrading("a1", Grading::byStudent, "s1"));
  c.configFile.assignments.set("a9", AssignmentGrading("a9", Grading::single, "s1"));
  c.configFile.students.set("u1", StudentGrading("u1", "s1"));
  c.configFile.groups.set("g1", GroupGrading("g1", "s2"));
  c.configFile.assignments.set("a7", AssignmentGrading("a7", Grading::single));
  c.configFile.assignments.set("a8", AssignmentGrading("a8", Grading::single, "s1"));
  // Waiting for Dana: filed by assignment a8 (single, s1).
  c.assignmentsById.set("a8", Assignment{"a8", "Tries"});
  // The older submission comes second, so a row that took the first one as the oldest would show 2
  // days and not 9.
  c.setUngradedSubmissions(
      {waiting("a8", "u2", ago(2 * kDayUs)), waiting("a8", "u1", ago(9 * kDayUs))});
  return c;
}

TEST(StaffRows, CountClaimsByGraderAndColourTheOldestWait) {
  CourseInfo c = course();
  // Dana's 3 assignments are a1, a9 and a8; a7 names no grader and counts for nobody. Her one
  // student is u1.
  auto rows = staffRows(&c, UserId("s2"), kNow);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].name, "Dana");
  EXPECT_FALSE(rows[0].isMe);
  // Every assignment entry naming Dana counts, whatever its arrangement; no singular forms.
  EXPECT_EQ(rows[0].lines,
            (std::vector<std::string>{"Dana@u (SISs1)", "3 assignments", "1 student"}));
  ASSERT_TRUE(rows[0].ungraded.has_value());
  EXPECT_EQ(rows[0].ungraded->text, "2 ungraded");
  EXPECT_EQ(rows[0].ungraded->colour, AgeColour::red);
  EXPECT_EQ(rows[0].ungraded->description, "oldest waiting 9 days");

  EXPECT_TRUE(rows[1].isMe);
  // Counts of zero are left out: Ravi has a group but no assignments or students, so he gets no
  // lines for those.
  EXPECT_EQ(rows[1].lines, (std::vector<std::string>{"Ravi@u (SISs2)", "1 group"}));
  EXPECT_FALSE(rows[1].ungraded.has_value());
  EXPECT_EQ(rows[2].name, "user s3") << "no user record: named by id";
  EXPECT_EQ(staffHeading(&c), "Course Staff (3)");
  EXPECT_EQ(staffHeading(nullptr), "Course Staff (0)");
}

// A course of several sections names each member's; one section alone names nobody's.
TEST(StaffRows, NameTheSectionsOfACourseOfSeveral) {
  CourseInfo c = course();
  c.staffById.find("s2")->limitedToSection = true;
  Section lab1{SectionId("40"), "Lab 1", {UserId("u1"), UserId("s1"), UserId("s2")}};
  c.sectionsById.set("40", lab1);
  // The sections line comes last when there is one, so the last line shows whether it was added.
  // Rows are rebuilt on each call and pick up the changes made to the course in between.
  auto last = [&c](std::size_t row) { return staffRows(&c, std::nullopt, kNow)[row].lines.back(); };
  EXPECT_EQ(last(0), "1 student") << "one section: nothing to tell apart";
  c.sectionsById.set("41", Section{SectionId("41"), "Lab 2", {UserId("s1")}});
  EXPECT_EQ(last(0), "sections: Lab 1, Lab 2");
  // Ravi is only in Lab 1, and `limitedToSection` adds the words in brackets. Dana is in both
  // sections without that limit.
  EXPECT_EQ(last(1), "sections: Lab 1 (only these)");
  EXPECT_EQ(staffRows(&c, std::nullopt, kNow)[2].lines,
            std::vector<std::string>{"(no user record)"})
      << "in no section: no line";
}

struct LoginCase {
  const char* name;
  const char* loginId;
  const char* sisUserId;
  const char* line;
};

class LoginLineTest : public ::testing::TestWithParam<LoginCase> {};

// The text "null" and an empty string both count as unknown. A lone SIS id stands without
// brackets, and with neither id the line is empty.
TEST_P(LoginLineTest, SaysOnlyWhatIsKnown) {
  User user;
  user.loginId = GetParam().loginId;
  user.sisUserId = GetParam().sisUserId;
  EXPECT_EQ(loginLine(user), GetParam().line);
}

// Canvas sends a missing id as null; the record keeps that as "null" (most TAs have no SIS id).
INSTANTIATE_TEST_SUITE_P(Ids, LoginLineTest,
                         ::testing::Values(LoginCase{"Both", "jdoe", "S123", "jdoe (S123)"},
                                           LoginCase{"NoSisId", "jdoe", "null", "jdoe"},
                                           LoginCase{"NoLoginId", "null", "S123", "S123"},
                                           LoginCase{"Neither", "null", "null", ""},
                                           LoginCase{"Empty", "", "", ""}),
                         [](const auto& info) { return std::string(info.param.name); });

// With both ids unknown the login line is dropped altogether, so the group count moves up to first
// place.
TEST(StaffRows, AStaffMemberWithoutIdsHasNoEmptyLoginLine) {
  CourseInfo c = course();
  c.staffById.find("s2")->user->loginId = "null";
  c.staffById.find("s2")->user->sisUserId = "null";
  EXPECT_EQ(staffRows(&c, std::nullopt, kNow)[1].lines, (std::vector<std::string>{"1 group"}));
}

TEST(StaffPage, QueueNamesComeFromTheSubmissionOrTheCourse) {
  CourseInfo c = course();
  // The microseconds are not zero, so the queue prints all six digits; the whole second used for
  // the next row prints as ".000".
  Submission carried = waiting("a8", "u2", DateTime::fromUnixMicroseconds(1709312700123456LL));
  carried.userName = "Bob As Sent";
  carried.assignmentName = "Tries As Sent";
  // The three rows try the sources of a name in turn: the submission's own, then the course's
  // record, then the bare id. The first carries names that differ from the course's, which shows
  // that its own win.
  c.setUngradedSubmissions({carried,
                            waiting("a8", "u1", DateTime::fromUnixMicroseconds(1709312700000000LL)),
                            waiting("a8", "u404", DateTime::fromUnixMicroseconds(0))});
  auto rows = queueRows(c, "s1");
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].student, "Bob As Sent");
  EXPECT_EQ(rows[0].assignment, "Tries As Sent");
  EXPECT_EQ(rows[0].submitted, "2024-03-01 17:05:00.123456Z");
  EXPECT_EQ(rows[1].student, "Ada");
  EXPECT_EQ(rows[1].assignment, "Tries");
  EXPECT_EQ(rows[1].submitted, "2024-03-01 17:05:00.000Z");
  EXPECT_EQ(rows[2].student, "user u404") << "unknown everywhere: named by id, never blank";
}

// An anonymously graded assignment names no student anywhere in the queue, and its rows keep
// what opens their grading page by anonymous id; the test student is marked.
TEST(StaffPage, QueueRowsKeepAnonymousGradingAnonymous) {
  CourseInfo c = course();
  Assignment hidden{AssignmentId("a9"), "Blind essay", 10};
  // The two flags are set on separate assignments because they act differently: only
  // `anonymizeStudents` hides the name, while `moderatedGrading` marks the row and leaves the
  // student named.
  hidden.anonymizeStudents = true;
  Assignment moderated{AssignmentId("a10"), "Panel essay", 10};
  moderated.moderatedGrading = true;
  c.fileAssignmentGroup({"Essays", {hidden, moderated}});
  // Both assignments are claimed for s1, so their submissions land in the same queue as those of
  // a8.
  c.configFile.assignments.set("a9", AssignmentGrading("a9", Grading::single, "s1"));
  c.configFile.assignments.set("a10", AssignmentGrading("a10", Grading::single, "s1"));
  c.studentsById.set("u7", person("u7", "Test Student", "StudentViewEnrollment"));
  c.studentsById.set("u8", person("u8", "Probe", "StudentViewEnrollment"));
  Submission byAnonymousId = waiting("a9", "u1", DateTime::fromUnixMicroseconds(0));
  byAnonymousId.id = "4711";
  // A name sent along with the submission must be hidden too, not just the one the course could
  // look up.
  byAnonymousId.userName = "Ada";
  byAnonymousId.anonymousId = "aB3xZ";
  Submission withoutId = waiting("a9", "u2", DateTime::fromUnixMicroseconds(0));
  // Without an anonymous id the row is still labelled by the submission's id, and it must not fall
  // back to the student's name.
  withoutId.id = "4712";
  c.setUngradedSubmissions({byAnonymousId, withoutId,
                            waiting("a10", "u1", DateTime::fromUnixMicroseconds(0)),
                            waiting("a8", "u7", DateTime::fromUnixMicroseconds(0)),
                            waiting("a8", "u8", DateTime::fromUnixMicroseconds(0))});
  const auto rows = queueRows(c, "s1");
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_EQ(rows[0].student, "Anonymous submission 4711");
  EXPECT_TRUE(rows[0].anonymous);
  EXPECT_EQ(rows[0].anonymousId, std::optional<std::string>("aB3xZ"));
  EXPECT_EQ(rows[1].student, "Anonymous submission 4712");
  // Ada and Bob are the students behind these two rows, so neither name may appear anywhere in the
  // label.
  for (const QueueRow& row : {rows[0], rows[1]})
    for (const char* name : {"Ada", "Bob"})
      EXPECT_EQ(row.student.find(name), std::string::npos) << row.student;
  EXPECT_EQ(rows[2].student, "Ada");
  EXPECT_TRUE(rows[2].moderated);
  EXPECT_FALSE(rows[2].anonymous);
  // A test student already called "Test Student" gets no second mark; one with another name, such
  // as Probe, gets it in brackets.
  EXPECT_EQ(rows[3].student, "Test Student");
  EXPECT_EQ(rows[4].student, "Probe (Test Student)");
}

struct WaitCase {
  const char* name;
  std::int64_t waited;
  const char* words;
};

class WaitWordsTest : public ::testing::TestWithParam<WaitCase> {};

// The wait is rounded down to one unit and smaller ones are dropped, so 9 days and 5 hours reads
// as 9 days.
TEST_P(WaitWordsTest, SaysTheLargestWholeUnit) {
  EXPECT_EQ(waitWords(ago(GetParam().waited), kNow), GetParam().words);
}

constexpr std::int64_t kMinuteUs = 60LL * 1000000;
// Each unit is tried at its first value and just before the next unit takes over: 59 minutes 59
// seconds is still 59 minutes, and 23 hours 59 minutes still 23 hours. Exactly one takes the
// singular, and a time in the future reads as less than a minute.
INSTANTIATE_TEST_SUITE_P(
    Waits, WaitWordsTest,
    ::testing::Values(WaitCase{"InTheFuture", -kHourUs, "waiting less than a minute"},
                      WaitCase{"Seconds", 59 * 1000000LL, "waiting less than a minute"},
                      WaitCase{"OneMinute", kMinuteUs, "waiting 1 minute"},
                      WaitCase{"Minutes", 59 * kMinuteUs + 59 * 1000000LL, "waiting 59 minutes"},
                      WaitCase{"OneHour", kHourUs, "waiting 1 hour"},
                      WaitCase{"Hours", 23 * kHourUs + 59 * kMinuteUs, "waiting 23 hours"},
                      WaitCase{"OneDay", kDayUs, "waiting 1 day"},
                      WaitCase{"Days", 9 * kDayUs + 5 * kHourUs, "waiting 9 days"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(StaffPage, TheQueueSortsOldestFirstAndKeepsTiesInListingOrder) {
  CourseInfo c = course();
  // u1 and u404 have waited equally long, so only a stable sort keeps u1 ahead of u404. u2, with
  // three days, moves to the front.
  c.setUngradedSubmissions({waiting("a8", "u1", ago(kDayUs)), waiting("a8", "u2", ago(3 * kDayUs)),
                            waiting("a8", "u404", ago(kDayUs))});
  std::vector<QueueRow> rows = queueRows(c, "s1");
  sortOldestFirst(rows);
  std::vector<std::string> order;
  order.reserve(rows.size());
  for (const QueueRow& row : rows) order.push_back(row.studentId.text());
  EXPECT_EQ(order, (std::vector<std::string>{"u2", "u1", "u404"}));
}

TEST(StaffPage, TheLocalTimeNamesItsOffsetAndTheSameInstant) {
  const DateTime at = DateTime::fromUnixMicroseconds(1709312700000000LL);
  std::string text = localTimeText(at);
  // The offset depends on the machine's time zone, so the test checks the length and the sign,
  // then parses the text back to compare instants.
  ASSERT_EQ(text.size(), std::string("2024-03-01 17:05:00 +00:00").size()) << text;
  EXPECT_TRUE(text[20] == '+' || text[20] == '-') << text;
  // Position 10 is the space between date and time and position 19 the one before the offset.
  // Replacing the first keeps the length, so 19 is still right for the erase.
  text[10] = 'T';
  text.erase(19, 1);  // "2024-03-01T17:05:00+00:00"
  EXPECT_EQ(DateTime::parseIso8601(text), std::optional<DateTime>(at)) << text;
}

TEST(StaffPage, ClaimedItemsByName) {
  CourseInfo c = course();
  ClaimedItems items = claimedItems(c, c.configFile, "s1");
  // The claims come in config file order: a1, a9, a8. The a9 claim has no assignment record and
  // keeps its place as an empty name, while a7 is skipped because it has no grader.
  EXPECT_EQ(items.assignments, (std::vector<std::string>{"Heaps", "", "Tries"}));
  EXPECT_EQ(items.students, (std::vector<std::string>{"Ada"}));
  // The only group claim, g1, belongs to s2.
  EXPECT_TRUE(items.groups.empty());
}

TEST(Report, HeadingAndOneLinePerStaffMember) {
  CourseInfo c = course();
  // The third entry is s3, who has no user record and is listed as an empty line here, unlike the
  // "user s3" of the staff rows.
  EXPECT_EQ(reportModel(&c), (ReportModel{"Report for Course Algebra", {"Dana", "Ravi", ""}}));
}

struct UrlCase {
  const char* name;
  std::string host;
  CourseId course;
  AssignmentId assignment;
  UserId student;
  // Empty means that no address may be built from this host.
  std::optional<std::string> url;
};

class SpeedGraderTest : public ::testing::TestWithParam<UrlCase> {};

TEST_P(SpeedGraderTest, BuildsTheAddressPartByPart) {
  const UrlCase& c = GetParam();
  EXPECT_EQ(speedGraderUri(c.host, c.course, c.assignment, c.student), c.url);
}

TEST(SpeedGraderTest, AnAnonymousAssignmentOpensByAnonymousIdNeverByStudent) {
  EXPECT_EQ(anonymousSpeedGraderUri("h.edu", CourseId("17"), AssignmentId("5"), "aB3xZ"),
            "https://h.edu/courses/17/gradebook/speed_grader?assignment_id=5&anonymous_id=aB3xZ");
  // Without an anonymous id the parameter is left out, and no student id takes its place.
  EXPECT_EQ(anonymousSpeedGraderUri("h.edu", CourseId("17"), AssignmentId("5"), std::nullopt),
            "https://h.edu/courses/17/gradebook/speed_grader?assignment_id=5")
      << "at its first submission";
  // The host is checked here as it is for the address by student.
  EXPECT_EQ(anonymousSpeedGraderUri("h.edu/x", CourseId("17"), AssignmentId("5"), "aB3xZ"),
            std::nullopt);
}

// The host may carry a port, but one with a path, user, query or percent sign gives no address,
// since it would change what the rest of the address means. Ids are never refused: they are
// percent-encoded, so "5&student_id=1" becomes "5%26student_id%3D1" and cannot add a parameter of
// its own.
INSTANTIATE_TEST_SUITE_P(
    Cases, SpeedGraderTest,
    ::testing::Values(UrlCase{"Plain", "canvas.example.edu", "17", "5", "9",
                              "https://canvas.example.edu/courses/17/gradebook/"
                              "speed_grader?assignment_id=5&student_id=9"},
                      UrlCase{"WithPort", "127.0.0.1:8443", "17", "5", "9",
                              "https://127.0.0.1:8443/courses/17/gradebook/"
                              "speed_grader?assignment_id=5&student_id=9"},
                      UrlCase{"IdsStayInTheirPlace", "h.edu", "1/../x?y", "5&student_id=1", "9#f",
                              "https://h.edu/courses/1%2F..%2Fx%3Fy/gradebook/speed_grader"
                              "?assignment_id=5%26student_id%3D1&student_id=9%23f"},
                      UrlCase{"HostWithAPath", "evil.example/x", "17", "5", "9", std::nullopt},
                      UrlCase{"HostWithUser", "me@evil.example", "17", "5", "9", std::nullopt},
                      UrlCase{"HostWithQuery", "h.edu?x=1", "17", "5", "9", std::nullopt},
                      UrlCase{"EncodedSlash", "h.edu%2Fx", "17", "5", "9", std::nullopt},
                      UrlCase{"Empty", "", "17", "5", "9", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// A refresh keeps as many queue rows in place as it can; the others are taken out and put back.
TEST(RowsThatStayTest, KeepsTheLongestRunInTheNewOrder) {
  using Places = std::vector<std::optional<std::size_t>>;
  // An empty place marks a shown row that is not in the new list.
  const std::optional<std::size_t> gone;
  struct Case {
    const char* name;
    Places newPlace;
    std::vector<bool> stays;
  };
  // `newPlace` holds, for each row now shown, its index in the new list. The rows that stay are
  // the longest run of rising indexes: in {0, 3, 1, 2} that is 0, 1, 2, so only the row going to 3
  // is moved. In {2, 1, 0} each row alone is a longest run, and the expected choice is the last.
  const std::vector<Case> cases = {
      {"nothing shown", {}, {}},
      {"same order", {0, 1, 2}, {true, true, true}},
      {"one went, one came before the rest", {gone, 2, 3}, {false, true, true}},
      {"the second sent again goes last", {0, 3, 1, 2}, {true, false, true, true}},
      {"the last goes first", {1, 2, 3, 0}, {true, true, true, false}},
      {"reversed: one stays", {2, 1, 0}, {false, false, true}},
      {"everything went", {gone, gone}, {false, false}},
  };
  for (const Case& c : cases) EXPECT_EQ(rowsThatStay(c.newPlace), c.stays) << c.name;
}

// Interleaved assignments come together under one heading each, in the order of their first row,
// each keeping its rows' order; a heading counts its rows and knows the oldest.
TEST(QueueHeadingsTest, GroupsTheRowsByAssignment) {
  auto at = [](int day) { return DateTime::fromUnixMicroseconds(day * 86400000000LL); };
  auto row = [&](const char* assignmentId, const char* studentId, int day) {
    QueueRow r;
    r.assignmentId = assignmentId;
    r.assignment = std::string("HW ") + assignmentId;
    r.studentId = studentId;
    r.submittedAt = at(day);
    return r;
  };
  std::vector<QueueRow> rows = {row("2", "s1", 5), row("1", "s2", 9), row("2", "s3", 3),
                                row("1", "s4", 1)};
  // The rows are reordered in place, and the headings refer to that new order, so both must be
  // used together.
  std::vector<QueueHeading> headings = groupByAssignment(rows);
  std::vector<std::string> order;
  order.reserve(rows.size());
  for (const QueueRow& r : rows) order.push_back(r.assignmentId + "/" + r.studentId);
  EXPECT_EQ(order, (std::vector<std::string>{"2/s1", "2/s3", "1/s2", "1/s4"}));
  ASSERT_EQ(headings.size(), 2u);
  // The last two values are the oldest submission and the index of the first row under the
  // heading. Assignment 2 has days 5 and 3, so day 3 is the oldest although it comes second; its
  // two rows fill places 0 and 1, and the next heading starts at 2.
  EXPECT_EQ(headings[0], (QueueHeading{"2", "HW 2", 2, at(3), 0}));
  EXPECT_EQ(headings[1], (QueueHeading{"1", "HW 1", 2, at(1), 2}));
  // The oldest row is from day 1 and now is day 10, hence 9 days.
  EXPECT_EQ(headingText(headings[1], at(10)), "HW 1 \u2014 2 waiting, oldest 9 days");
  std::vector<QueueRow> none;
  EXPECT_TRUE(groupByAssignment(none).empty());
}

}  // namespace
}  // namespace gradeloom
