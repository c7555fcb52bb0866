/*
 * Checks the workload table, which tells for each grader how much work they hold, how much of it
 * waits and since when, and the CSV text made from it. The tests share one small course whose
 * numbers can be added up by hand: course() fills it, workloadTable turns it into rows and
 * columns, and heldText, oldestText and workloadCsv turn the figures into text. Ages are counted
 * against a day passed in rather than the clock, so the expected numbers hold whenever the tests
 * run.
 */
#include "app/views/rows/workload.h"

#include <gtest/gtest.h>

#include "app/views/rows/workload_csv.h"
#include "tests/support/course_records.h"

namespace gradeloom {
namespace {

using testing::person;

// Day n after the Unix epoch, a day being 86,400 seconds of a million microseconds. The long long
// literal keeps the product in 64 bits; an int could not hold even day(1).
DateTime day(int n) { return DateTime::fromUnixMicroseconds(n * 86400000000LL); }

Submission waiting(const char* id, const char* assignment, const char* student, int submitted) {
  Submission s;
  s.id = id;
  s.assignmentId = AssignmentId(assignment);
  s.userId = UserId(student);
  s.submittedAt = day(submitted);
  return s;
}

// Three students, two graders (a, b), a group of two; homework 1 and 2 in "Homework", the
// project in "Projects"; homework 1 graded by a alone, homework 2 by student, the project by group.
CourseInfo course() {
  CourseInfo c("Algebra");
  for (const char* id : {"s1", "s2", "s3"})
    c.studentsById.set(id, person(id, std::string("Student ") + id, "StudentEnrollment"));
  c.staffById.set("a", person("a", "Ann, TA", "TaEnrollment"));
  c.staffById.set("b", person("b", "Bo", "TaEnrollment"));
  Group team;
  team.id = GroupId("g1");
  team.name = "Team";
  team.membersCount = 2;
  team.members = {UserId("s1"), UserId("s2")};
  c.groupsById.set("g1", team);
  c.fileAssignmentGroup(
      {"Homework", {{AssignmentId("1"), "HW 1", 10}, {AssignmentId("2"), "HW 2", 10}}});
  c.fileAssignmentGroup({"Projects", {{AssignmentId("3"), "Project", 50}}});
  // Single grading names its grader here. The other two modes name none, as the grader then comes
  // from the student's or the group's entry below.
  c.configFile.assignments.set("1",
                               AssignmentGrading(AssignmentId("1"), Grading::single, UserId("a")));
  c.configFile.assignments.set("2", AssignmentGrading(AssignmentId("2"), Grading::byStudent));
  c.configFile.assignments.set("3", AssignmentGrading(AssignmentId("3"), Grading::byGroup));
  c.configFile.students.set("s1", StudentGrading(UserId("s1"), UserId("b")));
  c.configFile.students.set("s2", StudentGrading(UserId("s2"), UserId("b")));
  c.configFile.students.set("s3", StudentGrading(UserId("s3"), UserId("a")));
  c.configFile.groups.set("g1", GroupGrading(GroupId("g1"), UserId("b")));
  // s3 has no submission for homework 1, so a holds that work without it waiting. Nothing is
  // handed in for the project.
  c.setUngradedSubmissions({waiting("10", "1", "s1", 3), waiting("11", "1", "s2", 5),
                            waiting("12", "2", "s1", 4), waiting("13", "2", "s2", 2),
                            waiting("14", "2", "s3", 6)});
  return c;
}

TEST(WorkloadTest, PerGraderAndAssignment) {
  WorkloadTable table = workloadTable(course());
  EXPECT_FALSE(table.byAssignmentGroup);
  EXPECT_EQ(table.columns, (std::vector<std::string>{"HW 1", "HW 2", "Project"}));
  ASSERT_EQ(table.rows.size(), 2u);
  const WorkloadRow& a = table.rows[0];
  EXPECT_EQ(a.grader, "Ann, TA");
  EXPECT_EQ(a.students, 1);
  EXPECT_EQ(a.groups, 0);
  // The figures are held, waiting and oldest: three students held, of whom s1 (day 3) and s2 (day
  // 5) wait.
  EXPECT_EQ(a.columns[0], (WorkloadFigures{3, 2, day(3)})) << "every student's homework 1";
  EXPECT_EQ(a.columns[1], (WorkloadFigures{1, 1, day(6)})) << "her one student";
  EXPECT_EQ(a.columns[2], (WorkloadFigures{0, 0, std::nullopt}));
  // Held adds up to 3 + 1 + 0 and waiting to 2 + 1 + 0, while the oldest is the earliest of the
  // columns, day 3 before day 6.
  EXPECT_EQ(a.total, (WorkloadFigures{4, 3, day(3)}));
  const WorkloadRow& b = table.rows[1];
  EXPECT_EQ(b.columns[1], (WorkloadFigures{2, 2, day(2)}));
  EXPECT_EQ(b.columns[2], (WorkloadFigures{2, 0, std::nullopt})) << "one group of two";
  EXPECT_EQ(b.total, (WorkloadFigures{4, 2, day(2)}));
  EXPECT_EQ(heldText(b.total), "2 waiting of 4");
  EXPECT_EQ(oldestText(b.total, day(11)), "oldest 9 days");
  EXPECT_EQ(oldestText(b.columns[2], day(11)), "");

  // More assignments than fit: a column per assignment group, the figures added up.
  WorkloadTable grouped = workloadTable(course(), 2);
  EXPECT_TRUE(grouped.byAssignmentGroup);
  EXPECT_EQ(grouped.columns, (std::vector<std::string>{"Homework", "Projects"}));
  EXPECT_EQ(grouped.rows[0].columns[0], (WorkloadFigures{4, 3, day(3)}));
  // Grouping the columns must not change what a grader holds in total.
  EXPECT_EQ(grouped.rows[0].total, table.rows[0].total);
}

TEST(WorkloadTest, CsvFieldsAsRfc4180) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"plain", "plain"},
      {"Ann, TA", "\"Ann, TA\""},
      {"say \"hi\"", "\"say \"\"hi\"\"\""},
      {"two\nlines", "\"two\nlines\""},
      {"", ""},
      {"Zoë", "Zoë"}};
  for (const auto& [text, field] : cases) EXPECT_EQ(csvField(text), field) << text;
}

// A name that a spreadsheet would run as a formula is written as text.
TEST(WorkloadTest, CsvNamesNeverRunAsFormulas) {
  // Only the first character decides: =, +, -, @, tab and carriage return get an apostrophe in
  // front and quotes around the field, even where no comma calls for quotes, as in +1. An equals
  // sign further in changes nothing.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"=HYPERLINK(\"http://x\")", "\"'=HYPERLINK(\"\"http://x\"\")\""},
      {"+1", "\"'+1\""},
      {"-2+3", "\"'-2+3\""},
      {"@SUM(A1)", "\"'@SUM(A1)\""},
      {"\tTab", "\"'\tTab\""},
      {"\rCR", "\"'\rCR\""},
      {"Ann = TA", "Ann = TA"},
      {"Åsa Núñez", "Åsa Núñez"},
      {"", ""}};
  for (const auto& [text, field] : cases) EXPECT_EQ(csvText(text), field) << text;
  CourseInfo c = course();
  c.staffById.set("b", person("b", "=cmd|' /C calc'!A0", "TaEnrollment"));
  const std::string csv = workloadCsv(workloadTable(c), day(11));
  // The line break before the name and the comma after it show that the escaped name is the whole
  // first field of its row.
  EXPECT_NE(csv.find("\r\n\"'=cmd|' /C calc'!A0\","), std::string::npos) << csv;
}

TEST(WorkloadTest, CsvHasAHeaderAndTheTablesFigures) {
  const std::string csv = workloadCsv(workloadTable(course()), day(11));
  // The text opens with the UTF-8 byte order mark, whose last escape ends at BF because G is not a
  // hex digit. Ages are day 11 less the oldest day, so 11 - 3 = 8 for homework 1 in the first row,
  // and the age stays empty where nothing waits.
  EXPECT_EQ(csv,
            "\xEF\xBB\xBFGrader,Students,Groups,HW 1: held,HW 1: waiting,HW 1: oldest wait (days),"
            "HW 2: held,HW 2: waiting,HW 2: oldest wait (days),Project: held,Project: waiting,"
            "Project: oldest wait (days),Total: held,Total: waiting,Total: oldest wait (days)\r\n"
            "\"Ann, TA\",1,0,3,2,8,1,1,5,0,0,,4,3,8\r\n"
            "Bo,2,1,0,0,,2,2,9,2,0,,4,2,9\r\n");
}

// Work graded for the whole group still comes as a submission per member: what a grader holds
// of a group assignment is counted in students too, never "2 waiting of 1".
TEST(WorkloadTest, AGroupIsHeldAndWaitsInStudents) {
  CourseInfo c = course();
  std::vector<Submission> team = {waiting("20", "3", "s1", 1), waiting("21", "3", "s2", 1)};
  // waiting() leaves the group unset, so it is filled in here for both members.
  for (Submission& s : team) s.groupId = GroupId("g1");
  c.setUngradedSubmissions(team);
  const WorkloadTable table = workloadTable(c);
  const WorkloadRow& b = table.rows[1];
  EXPECT_EQ(b.groups, 1);
  EXPECT_EQ(heldText(b.columns[2]), "2 waiting of 2");
}

}  // namespace
}  // namespace gradeloom
