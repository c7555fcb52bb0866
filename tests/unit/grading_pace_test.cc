/*
 * Checks how a log of gradings becomes a daily count, a weekly total and a forecast line, and how
 * the days behind those counts are found. Each pace case feeds its log, the number waiting and a
 * time zone through paceOf and paceLine, with the current time fixed at kNow so the results do not
 * depend on when the test runs. The remaining tests compare FortnightDays with the calendar across
 * a clock change and check which log entries count as having a grader.
 */
#include "app/state/plans/grading_pace.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "app/platform/errors.h"

namespace gradeloom {
namespace {

// The time text doubles as the id, and it must be valid ISO 8601 because the parsed result is
// dereferenced unchecked. A grader of nullopt stands for a grading made by a process.
GradeChange graded(const char* at, std::optional<std::string> grader,
                   const char* assignment = "1") {
  GradeChange change;
  change.id = at;
  change.at = *DateTime::parseIso8601(at);
  if (grader) change.grader = UserId(*grader);
  change.assignmentId = AssignmentId(assignment);
  return change;
}

// One log with the figures expected from it. The forecast counts working days but is stated in
// calendar days: in OnlyOwnAndRecent, 2 gradings over 5 working days make 0.4 a day, so 1 waiting
// needs 2.5, rounded up to 3 working days. From Friday that is Monday to Wednesday, 5 days ahead.
struct PaceCase {
  const char* name;
  std::vector<GradeChange> log;
  std::size_t waiting;
  const char* zone;  // an offset such as "+01:00"
  // Today's count, the week's, and the line.
  int today;
  int lastWeek;
  const char* line;
};

class PaceTest : public ::testing::TestWithParam<PaceCase> {};

// Friday 18 December 2026, noon UTC.
const DateTime kNow = *DateTime::parseIso8601("2026-12-18T12:00:00Z");

TEST_P(PaceTest, CountsDaysAndForecasts) {
  const PaceCase& c = GetParam();
  // A plain offset needs no installed time zone data, unlike a named zone, so a null result here
  // is a failure and not a reason to skip.
  GTimeZone* zone = g_time_zone_new_identifier(c.zone);
  ASSERT_NE(zone, nullptr);
  // The predicate dereferences the grader, so it may be called only for changes that have one;
  // OnlyOwnAndRecent includes a change without one.
  const Pace pace = paceOf(
      c.log, [](const GradeChange& g) { return *g.grader == UserId("7"); }, c.waiting, kNow, zone);
  g_time_zone_unref(zone);
  // The days run from oldest to newest, so today is the last.
  EXPECT_EQ(pace.perDay.back(), c.today);
  EXPECT_EQ(pace.lastWeek, c.lastWeek);
  EXPECT_EQ(paceLine(pace), c.line);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PaceTest,
    ::testing::Values(
        // Ten in the week (5 working days): 2 a day; 8 waiting take Monday to Thursday.
        PaceCase{"TwoADay",
                 {graded("2026-12-18T09:00:00Z", "7"), graded("2026-12-18T10:00:00Z", "7"),
                  graded("2026-12-16T10:00:00Z", "7"), graded("2026-12-16T11:00:00Z", "7"),
                  graded("2026-12-15T10:00:00Z", "7"), graded("2026-12-15T11:00:00Z", "7"),
                  graded("2026-12-14T10:00:00Z", "7"), graded("2026-12-14T11:00:00Z", "7"),
                  graded("2026-12-12T10:00:00Z", "7"), graded("2026-12-12T11:00:00Z", "7")},
                 8,
                 "+00:00",
                 2,
                 10,
                 "graded 10 this week, 2.0 a day; clear in 6 days"},
        // Other graders, autograding (no grader) and gradings older than the week do not count;
        // a regrade of the same work counts again.
        PaceCase{"OnlyOwnAndRecent",
                 {graded("2026-12-18T09:00:00Z", "8"), graded("2026-12-18T09:00:00Z", std::nullopt),
                  graded("2026-12-10T09:00:00Z", "7"), graded("2026-12-17T09:00:00Z", "7"),
                  graded("2026-12-17T09:05:00Z", "7")},
                 1,
                 "+00:00",
                 0,
                 2,
                 "graded 2 this week, 0.4 a day; clear in 5 days"},
        // Nothing graded this week: no forecast.
        PaceCase{"NoneThisWeek",
                 {graded("2026-12-08T09:00:00Z", "7")},
                 4,
                 "+00:00",
                 0,
                 0,
                 "graded 0 this week, 0.0 a day; not clear at this pace"},
        PaceCase{"NothingWaits",
                 {graded("2026-12-18T09:00:00Z", "7")},
                 0,
                 "+00:00",
                 1,
                 1,
                 "graded 1 this week, 0.2 a day; nothing waits"},
        // 23:30 UTC on Thursday is already Friday an hour east: today's.
        PaceCase{"ZoneDayBoundary",
                 {graded("2026-12-17T23:30:00Z", "7")},
                 0,
                 "+01:00",
                 1,
                 1,
                 "graded 1 this week, 0.2 a day; nothing waits"},
        PaceCase{"ZoneDayBoundaryWest",
                 {graded("2026-12-17T23:30:00Z", "7")},
                 0,
                 "+00:00",
                 0,
                 1,
                 "graded 1 this week, 0.2 a day; nothing waits"}),
    [](const ::testing::TestParamInfo<PaceCase>& info) { return info.param.name; });

// The fortnight's midnights, found once, place every time on the day the calendar gives it,
// also across a clock change (Berlin went to summer time on 29 March 2026).
TEST(FortnightDaysTest, AgreeWithTheCalendarAcrossAClockChange) {
  GTimeZone* berlin = g_time_zone_new_identifier("Europe/Berlin");
  // Named zones come from the system's data, which may not be installed.
  if (!berlin) GTEST_SKIP() << "no time zone data";
  const DateTime now = *DateTime::parseIso8601("2026-04-05T10:15:00+02:00");
  const FortnightDays days(now, berlin);
  // Steps through 18 days in quarter hours, from 16 days back to 2 days ahead. This covers times
  // before the fortnight, the clock change on 29 March, both sides of each midnight, and the
  // future.
  for (std::int64_t us = now.unixMicroseconds() - 16LL * 24 * 3600 * 1000000;
       us < now.unixMicroseconds() + 2LL * 24 * 3600 * 1000000; us += 15LL * 60 * 1000000) {
    const DateTime at = DateTime::fromUnixMicroseconds(us);
    const int calendar = daysAgo(at, now, berlin);
    // FortnightDays tells fewer cases apart than the calendar does: times on any future day give
    // -1, and anything older than the fortnight gives kPaceDays. The calendar's answer is folded
    // the same way before comparing.
    EXPECT_EQ(days.daysAgo(at), calendar < 0 ? -1 : std::min(calendar, kPaceDays))
        << at.toIso8601();
  }
  EXPECT_EQ(days.todayOfWeek(), 7) << "a Sunday";
  g_time_zone_unref(berlin);
}

TEST(GradeChangeTest, AProcessIsNoGrader) {
  // The links are spliced in as raw JSON text, so each call controls whether an id is a string, a
  // number or null.
  auto read = [](const char* links) {
    return GradeChange::fromJson(Json::parse(
        std::string(R"({"id":"e1","created_at":"2026-12-18T09:00:00Z","links":)") + links + "}"));
  };
  EXPECT_EQ(read(R"({"grader":"2411","assignment":"9001"})").grader, UserId("2411"));
  // Ids given as numbers must equal the same ids given as text.
  EXPECT_EQ(read(R"({"grader":2411,"assignment":9001})").assignmentId, AssignmentId("9001"));
  EXPECT_FALSE(read(R"({"grader":null,"assignment":"9001"})").grader) << "autograded";
  EXPECT_FALSE(read(R"({"grader":"-42","assignment":"9001"})").grader) << "a quiz's process";
  // A negative id means a process in number form too, not only as text.
  EXPECT_FALSE(read(R"({"grader":-42,"assignment":"9001"})").grader);
  // The text is valid JSON, so parsing succeeds and the error has to come from fromJson.
  EXPECT_THROW(GradeChange::fromJson(Json::parse(R"({"id":"e","created_at":"soon"})")),
               FormatError);
}

}  // namespace
}  // namespace gradeloom
