/*
 * Checks when a grader is reminded of waiting submissions: settings are read from text, overdue
 * submissions are counted against them, and the count is weighed against the last notification.
 * The records of those notifications must survive being written and read back. Times are passed in
 * as day numbers, so nothing depends on the clock.
 */
#include "app/state/plans/queue_nudges.h"

#include <gtest/gtest.h>

#include "tests/support/course_records.h"

namespace gradeloom {
namespace {

// Fractions give parts of a day: 2.5 becomes 216,000,000,000 microseconds after the epoch.
DateTime day(double n) {
  return DateTime::fromUnixMicroseconds(static_cast<std::int64_t>(n * 86400000000.0));
}

TEST(QueueNudgesTest, SettingsReadBackOrFallBackToTheDefaults) {
  const std::vector<std::pair<std::string, NudgeSettings>> cases = {
      {R"({"enabled":false,"afterDays":3})", {false, 3}},
      {R"({"afterDays":14})", {true, 14}},
      {R"({"enabled":"no","afterDays":0})", {true, 7}},
      {R"({"afterDays":61})", {true, 7}},
      {R"({"afterDays":2.5})", {true, 7}},
      {"[1,2]", {true, 7}},
      {"not json", {true, 7}},
  };
  // A missing or unusable field falls back on its own: 14 days is kept while `enabled` defaults to
  // true. The values 0, 61 and 2.5 all give 7 days.
  for (const auto& [text, settings] : cases)
    EXPECT_EQ(NudgeSettings::fromText(text), settings) << text;
  const NudgeSettings set{false, 30};
  EXPECT_EQ(NudgeSettings::fromText(set.toText()), set);
}

TEST(QueueNudgesTest, CountsWhatWaitedLongerThanTheSetting) {
  CourseInfo course("Algebra");
  std::vector<Submission> queue;
  for (double submitted : {1.0, 2.5, 3.0, 9.0}) {
    Submission s;
    s.id = std::to_string(queue.size());
    s.submittedAt = day(submitted);
    queue.push_back(s);
  }
  course.ungradedByGrader.set("a", queue);
  EXPECT_EQ(overdueCount(course, "a", {true, 7}, day(10)), 2u) << "days 1 and 2.5; 3 is exactly 7";
  // The submission of day 9 has waited exactly one day, which is not yet longer than the setting,
  // so 3 of the 4 count.
  EXPECT_EQ(overdueCount(course, "a", {true, 1}, day(10)), 3u);
  EXPECT_EQ(overdueCount(course, "b", {true, 1}, day(10)), 0u) << "nothing queued";
}

TEST(QueueNudgesTest, NotifiesOnAGainAtMostOnceADay) {
  struct Case {
    const char* name;
    std::size_t overdue, before;
    std::optional<DateTime> last;
    bool due;
  };
  // With now at day 10, a last notification at 9.5 is half a day old and holds the next one back;
  // one at day 9 is exactly a day old and no longer does.
  const std::vector<Case> cases = {
      {"first gain", 3, 0, std::nullopt, true},
      {"nothing new", 3, 3, std::nullopt, false},
      {"fewer", 2, 3, std::nullopt, false},
      {"nothing overdue", 0, 0, std::nullopt, false},
      {"gain within the day", 4, 3, day(9.5), false},
      {"gain a day later", 4, 3, day(9), true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(nudgeDue(c.overdue, c.before, c.last, day(10)), c.due) << c.name;
}

// The last notification of each course survives a restart; a record that cannot be read is left
// out (its course may be told again), and an unreadable file is no record at all.
TEST(QueueNudgesTest, RecordsReadBackWhatWasWritten) {
  const std::map<CourseId, NudgeRecord> records = {{CourseId("118"), {day(9.5), 3}},
                                                   {CourseId("7"), {day(2), 0}}};
  EXPECT_EQ(nudgeRecordsFromText(nudgeRecordsToText(records)), records);
  // Only 118 is readable: 9 has no valid time, 10 a negative count and 11 is no object. Each is
  // dropped without losing its neighbour.
  const auto partly = nudgeRecordsFromText(
      R"({"118":{"at":"2026-12-20T10:00:00.000Z","told":3},"9":{"at":"soon","told":1},)"
      R"("10":{"told":-2,"at":"2026-12-20T10:00:00Z"},"11":[]})");
  ASSERT_EQ(partly.size(), 1u);
  EXPECT_EQ(partly.at(CourseId("118")).told, 3u);
  EXPECT_TRUE(nudgeRecordsFromText("not json").empty());
}

}  // namespace
}  // namespace gradeloom
