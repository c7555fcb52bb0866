// The report's pace: the waiting work at each day's end, per grader and per assignment, the
// forecast against a due date, and the CSV's columns.
#include "app/views/rows/pace_table.h"

#include <gtest/gtest.h>

#include "app/views/rows/workload_csv.h"
#include "tests/support/course_records.h"

namespace gradeloom {
namespace {

using testing::person;

// Friday 18 December 2026, noon UTC.
const DateTime kNow = *DateTime::parseIso8601("2026-12-18T12:00:00Z");

// The parse result is dereferenced without a check, so the text must be a valid ISO 8601 time.
DateTime at(const char* iso) { return *DateTime::parseIso8601(iso); }

// Builds one entry of the grading log. The id joins time and assignment, so two entries for the
// same assignment need different times to stay distinct. With std::nullopt the grader stays empty,
// which stands for a grading done by a process rather than a person.
GradeChange graded(const char* when, std::optional<std::string> grader, const char* assignment) {
  GradeChange change;
  change.id = std::string(when) + assignment;
  change.at = at(when);
  if (grader) change.grader = UserId(*grader);
  change.assignmentId = AssignmentId(assignment);
  return change;
}

// GoogleTest builds a new fixture for each test, so each test gets its own time zone reference and
// gives it back in TearDown.
class InUtc : public ::testing::Test {
 protected:
  void TearDown() override { g_time_zone_unref(utc_); }
  GTimeZone* utc_ = g_time_zone_new_utc();
};

using WaitingAtEndOfDaysTest = InUtc;

TEST_F(WaitingAtEndOfDaysTest, WhatWaitsNowAndWhatWasGradedSince) {
  // Two wait from 3 days ago, one from today; one was graded yesterday, one (by a process) today.
  const std::vector<DateTime> waiting{at("2026-12-15T09:00:00Z"), at("2026-12-15T10:00:00Z"),
                                      at("2026-12-18T08:00:00Z")};
  const std::vector<GradeChange> log{graded("2026-12-17T10:00:00Z", "7", "a"),
                                     graded("2026-12-18T10:00:00Z", std::nullopt, "a")};
  // The result has one slot per day: 13 is today, 12 is yesterday and 0 is 5 December. A log entry
  // carries no submission time, so work graded since counts as waiting on all earlier days back to
  // slot 0.
  const auto days = waitingAtEndOfDays(waiting, log, kNow, utc_);
  EXPECT_EQ(days[13], 3) << "now";
  // The grading by a process at 10:00 today is left out; if it counted, this would be 3.
  EXPECT_EQ(days[12], 2 + 0) << "yesterday's end: the two old ones (the grading came before)";
  EXPECT_EQ(days[11], 2 + 1) << "two days ago: and the one graded yesterday";
  EXPECT_EQ(days[10], 2 + 1) << "three days ago";
  EXPECT_EQ(days[9], 0 + 1) << "before the two were submitted";
  EXPECT_EQ(days[0], 1);
}

// 1 November lies before the first slot, 5 December, so the item must show in all of them.
TEST_F(WaitingAtEndOfDaysTest, WorkOlderThanTheFortnightWaitsOnEveryDay) {
  const auto days = waitingAtEndOfDays({at("2026-11-01T00:00:00Z")}, {}, kNow, utc_);
  for (int waiting : days) EXPECT_EQ(waiting, 1);
}

// dueIn is in days and negative once the date has passed; an empty clearIn means the work never
// clears at this pace.
struct DueCase {
  int dueIn;
  std::optional<int> clearIn;
  const char* line;
};

class DueLineTest : public ::testing::TestWithParam<DueCase> {};

TEST_P(DueLineTest, SaysWhenItIsDueAndWhenItIsClear) {
  EXPECT_EQ(dueLine(GetParam().dueIn, GetParam().clearIn), GetParam().line);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DueLineTest,
    ::testing::Values(DueCase{5, 12, "due in 5 days, clear in 12 at this pace"},
                      DueCase{1, 1, "due in 1 day, clear in 1 at this pace"},
                      DueCase{0, std::nullopt, "due today, not clear at this pace"},
                      DueCase{-2, 3, "2 days past due, clear in 3 at this pace"}));

// Ann grades HW 1 (due Sunday, in 2 days) at 1.2 a working day with 4 waiting: four working
// days, Monday to Thursday; Bo graded nothing.
CourseInfo gradedCourse() {
  CourseInfo course("Course");
  course.fileEnrollment(person("7", "Ann", "TaEnrollment"));
  course.fileEnrollment(person("8", "Bo", "TaEnrollment"));
  for (const char* id : {"s1", "s2", "s3", "s4"})
    course.fileEnrollment(person(id, id, "StudentEnrollment"));
  Assignment hw{"a1", "HW 1", 10};
  hw.dueAt = at("2026-12-20T23:59:00Z");
  AssignmentGroup group{"Homework", {hw, Assignment{"a2", "HW 2", 10}, Assignment{"a3", "Old", 1}}};
  for (const Assignment& a : group.assignments) course.assignmentsById.set(a.id, a);
  course.assignmentGroupsByName.set("Homework", group);
  // No student has a claim of their own, so this assignment-wide one gives all four waiting
  // submissions to Ann and leaves Bo with none.
  course.configFile.assignments.set("a1", AssignmentGrading("a1", Grading::single, "7"));
  std::vector<Submission> waiting;
  for (const char* student : {"s1", "s2", "s3", "s4"}) {
    Submission s;
    s.id = std::string("w-") + student;
    s.assignmentId = "a1";
    s.userId = student;
    s.submittedAt = at("2026-12-16T09:00:00Z");
    waiting.push_back(s);
  }
  course.setUngradedSubmissions(waiting);
  course.gradingActivity.readUntil = kNow;
  // One grading a day from Monday to Friday; the extra one below makes today 2 and the week 6.
  for (const char* day : {"2026-12-14T10:00:00Z", "2026-12-15T10:00:00Z", "2026-12-16T10:00:00Z",
                          "2026-12-17T10:00:00Z", "2026-12-18T10:00:00Z"})
    course.gradingActivity.events.push_back(graded(day, "7", "a1"));
  course.gradingActivity.events.push_back(graded("2026-12-18T11:00:00Z", "7", "a1"));
  // Graded by a process and with nothing waiting, this assignment must get no row in the table.
  course.gradingActivity.events.push_back(graded("2026-12-18T11:30:00Z", std::nullopt, "a3"));
  return course;
}

using PaceTableTest = InUtc;

TEST_F(PaceTableTest, PerGraderAndPerAssignmentAgainstTheDueDate) {
  const CourseInfo course = gradedCourse();
  const PaceTable table = paceTable(course, &course.gradingActivity, kNow, utc_);
  ASSERT_TRUE(table.read);
  EXPECT_FALSE(table.lowerBound);
  ASSERT_EQ(table.graders.size(), 2u);
  EXPECT_EQ(table.graders[0].name, "Ann");
  EXPECT_EQ(table.graders[0].pace.perDay[13], 2) << "two today";
  // 6 gradings over 5 working days give 1.2 a day. 4 waiting / 1.2 is 3.3, rounded up to 4 working
  // days; counted from Friday over the weekend they end on Thursday 24 December, 6 calendar days
  // ahead.
  EXPECT_EQ(table.graders[0].line, "graded 6 this week, 1.2 a day; clear in 6 days");
  EXPECT_EQ(table.graders[1].line, "graded 0 this week, 0.0 a day; nothing waits");
  EXPECT_EQ(table.mostInADay, 2) << "the graders' charts share one scale";
  // Slots 9 to 12 are Monday to Thursday with one grading each, and slot 13 is today with two.
  EXPECT_NE(table.graders[0].description.find(": 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2; "),
            std::string::npos)
      << table.graders[0].description;
  // HW 2 neither waits nor was graded; the autograded quiz counts for no grader.
  ASSERT_EQ(table.assignments.size(), 1u);
  EXPECT_EQ(table.assignments[0].name, "HW 1");
  EXPECT_EQ(table.assignments[0].dueLine, "due in 2 days, clear in 6 at this pace");
  EXPECT_TRUE(table.assignments[0].behind) << "due before it is clear";
  EXPECT_EQ(table.waitingPerDay[13], 4);
  // The process's grading today is not added here either, or this would be 7.
  EXPECT_EQ(table.waitingPerDay[12], 4 + 2) << "and the two graded today";
}

TEST_F(PaceTableTest, NothingBeforeTheGradingsAreRead) {
  CourseInfo course = gradedCourse();
  EXPECT_FALSE(paceTable(course, nullptr, kNow, utc_).read);
  course.gradingActivity.lowerBound = true;
  EXPECT_TRUE(paceTable(course, &course.gradingActivity, kNow, utc_).lowerBound);
}

TEST_F(PaceTableTest, TheCsvGoesOnWithEachGradersDays) {
  const CourseInfo course = gradedCourse();
  const PaceTable pace = paceTable(course, &course.gradingActivity, kNow, utc_);
  const std::string csv = workloadCsv(workloadTable(course), kNow, &pace);
  const std::string header = csv.substr(0, csv.find("\r\n"));
  EXPECT_NE(header.find(",Graded " + pace.days[0] + ","), std::string::npos) << header;
  EXPECT_TRUE(
      header.ends_with(",Graded this week,Graded a working day (last 7 days),Clear in (days)"))
      << header;
  // Ann's 14 daily counts, then 6 for the week, 1.2 a working day and 6 days to clear. The line
  // end in the pattern proves that these are the last columns of the row.
  EXPECT_NE(csv.find(",0,0,0,0,0,0,0,0,0,1,1,1,1,2,6,1.2,6\r\n"), std::string::npos) << csv;
  EXPECT_NE(csv.find(",0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0.0,0\r\n"), std::string::npos)
      << "Bo: nothing waits, so clear now";
  // A default table has not been read, so passing it must give the same text as passing none.
  PaceTable unread;
  EXPECT_EQ(workloadCsv(workloadTable(course), kNow, &unread),
            workloadCsv(workloadTable(course), kNow))
      << "no columns before the gradings are read";
}

}  // namespace
}  // namespace gradeloom
