// The course's grading activity, read from Canvas's grade-change log, or from the graded
// submissions where the log is refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

#include "app/state/plans/grading_pace.h"
#include "tests/support/test_environment.h"

namespace gradeloom {
namespace {

using canvas_sim::Fault;
using testing::await;

class GradingActivityTest : public testing::ConnectedFixture {
 protected:
  void SetUp() override {
    testing::ConnectedFixture::SetUp();
    state().courseInfos.set("118", CourseInfo("DS"));
  }
  // The ids of the course's submissions, in the table's order.
  std::vector<long long> submissions() {
    std::vector<long long> ids;
    for (const canvas_sim::Json& s : sim().data()["submissions"]["118"])
      ids.push_back(s["id"].get<long long>());
    return ids;
  }
  int gradedToday(const UserId& grader) {
    const GradingActivity* activity = state().gradingActivity("118");
    if (!activity) return -1;
    return paceOf(
               activity->events, [&](const GradeChange& g) { return *g.grader == grader; }, 0,
               DateTime::now())
        .perDay.back();
  }
};

// Each grading is an event with its grader and time, a regrade one more; autograding has no
// grader and counts for nobody. The counts per day are the log's.
TEST_F(GradingActivityTest, CountsEachGradingOfTheLog) {
  const std::vector<long long> ids = submissions();
  sim().gradeSubmission("118", ids[0], 2411);
  sim().gradeSubmission("118", ids[1], 2411);
  sim().gradeSubmission("118", ids[2], 2412);
  sim().gradeSubmission("118", ids[3], std::nullopt);
  sim().gradeSubmission("118", ids[0], 2411);
  await(state().refreshGradingActivity("118"));
  const GradingActivity* activity = state().gradingActivity("118");
  ASSERT_NE(activity, nullptr);
  EXPECT_FALSE(activity->lowerBound);
  EXPECT_EQ(activity->events.size(), 5u);
  EXPECT_EQ(gradedToday(UserId("2411")), 3) << "the regrade counts again";
  EXPECT_EQ(gradedToday(UserId("2412")), 1);
  EXPECT_EQ(std::count_if(activity->events.begin(), activity->events.end(),
                          [](const GradeChange& g) { return !g.grader; }),
            1);
}

// After the first read, only what is newer is asked for: nothing new is one request, and an
// event read twice counts once.
TEST_F(GradingActivityTest, ALaterReadAsksOnlyForWhatIsNewer) {
  const std::vector<long long> ids = submissions();
  sim().gradeSubmission("118", ids[0], 2411);
  await(state().refreshGradingActivity("118"));
  const DateTime firstRead = *state().gradingActivity("118")->readUntil;
  sim().clearRequests();
  await(state().refreshGradingActivity("118"));
  const auto asked = sim().requestsTo("/api/v1/audit/grade_change/courses/118");
  ASSERT_EQ(asked.size(), 1u);
  const std::string query = asked[0].query;
  const std::size_t start = query.find("start_time=");
  ASSERT_NE(start, std::string::npos) << query;
  const auto from =
      DateTime::parseIso8601(query.substr(start + 11, query.find('&', start) - start - 11));
  ASSERT_TRUE(from) << query;
  EXPECT_GE(from->unixMicroseconds(), firstRead.unixMicroseconds() - 5LL * 60 * 1000000)
      << "not the 14 days again";
  sim().gradeSubmission("118", ids[1], 2411);
  await(state().refreshGradingActivity("118"));
  EXPECT_EQ(state().gradingActivity("118")->events.size(), 2u);
  EXPECT_EQ(gradedToday(UserId("2411")), 2);
}

// The first read asks for the 14 days as one chain of pages a day, side by side, the days
// meeting end to end; every event is read once, also where a day has more than a page.
TEST_F(GradingActivityTest, TheFortnightIsReadADayAtATime) {
  canvas_sim::Json& log = sim().data()["grade_changes"]["118"];
  log = canvas_sim::Json::array();
  const std::int64_t now = DateTime::now().unixMicroseconds();
  // 150 gradings 2 days ago (two pages), one 10 days ago, and one older than the fortnight.
  auto add = [&](std::int64_t agoUs, int count) {
    for (int i = 0; i < count; ++i)
      log.push_back({{"id", "gc-" + std::to_string(log.size() + 1)},
                     {"created_at", DateTime::fromUnixMicroseconds(now - agoUs - i).toIso8601()},
                     {"links", {{"grader", 2411}, {"assignment", 9001}}}});
  };
  constexpr std::int64_t kDayUs = 24LL * 3600 * 1000000;
  add(20 * kDayUs, 1);
  add(10 * kDayUs, 1);
  add(2 * kDayUs, 150);
  await(state().refreshGradingActivity("118"));
  const GradingActivity* activity = state().gradingActivity("118");
  ASSERT_NE(activity, nullptr);
  EXPECT_EQ(activity->events.size(), 151u);
  const Pace pace = paceOf(
      activity->events, [](const GradeChange&) { return true; }, 0, DateTime::now());
  EXPECT_EQ(pace.perDay[static_cast<std::size_t>(kPaceDays - 1 - 10)] +
                pace.perDay[static_cast<std::size_t>(kPaceDays - 1 - 11)],
            1);
  EXPECT_EQ(std::accumulate(pace.perDay.begin(), pace.perDay.end(), 0), 151);

  // The chains' first pages: 14 days, each starting where the one before ended.
  std::vector<std::pair<std::string, std::string>> days;
  for (const auto& request : sim().requestsTo("/api/v1/audit/grade_change/courses/118")) {
    auto value = [&](const std::string& name) {
      const std::string query = "&" + request.query;
      const std::size_t at = query.find("&" + name + "=");
      if (at == std::string::npos) return std::string();
      const std::size_t start = at + name.size() + 2;
      return query.substr(start, query.find('&', start) - start);
    };
    if (value("page").empty() && value("bookmark").empty())
      days.emplace_back(value("start_time"), value("end_time"));
  }
  std::sort(days.begin(), days.end());
  ASSERT_EQ(days.size(), 14u);
  for (std::size_t i = 1; i < days.size(); ++i) EXPECT_EQ(days[i].first, days[i - 1].second);
}

// A read asked while one runs (a member's page and the report opened together) asks nothing
// more: the running one tells both.
TEST_F(GradingActivityTest, AReadAskedWhileOneRunsAsksNothingMore) {
  sim().gradeSubmission("118", submissions()[0], 2411);
  spawn(state().refreshGradingActivity("118"));
  await(state().refreshGradingActivity("118"));
  ASSERT_TRUE(testing::runUntil([&] { return !state().busy(); }));
  ASSERT_NE(state().gradingActivity("118"), nullptr);
  EXPECT_EQ(state().gradingActivity("118")->events.size(), 1u);
  EXPECT_EQ(sim().requestsTo("/api/v1/audit/grade_change/courses/118").size(), 14u)
      << "one chain a day, once";
}

// What was read goes with the course's copy on this computer, so that the pace opens with it.
TEST_F(GradingActivityTest, TheGradingsAreKeptWithTheCourse) {
  await(state().populateCourse("118"));
  sim().gradeSubmission("118", submissions()[0], 2412);
  await(state().refreshGradingActivity("118"));
  const CourseInfo kept = keptCourse("118");
  ASSERT_EQ(kept.gradingActivity.events.size(), 1u);
  EXPECT_EQ(kept.gradingActivity.events[0].grader, UserId("2412"));
}

// A refused log (a member without the right, an instance that keeps none) falls back on the
// submissions graded in the 14 days, each by its last grading: a lower bound, said as one.
TEST_F(GradingActivityTest, ARefusedLogFallsBackOnGradedSubmissions) {
  sim().addFault(Fault::unauthorized("/api/v1/audit/grade_change"));
  const std::vector<long long> ids = submissions();
  sim().gradeSubmission("118", ids[0], 2411);
  sim().gradeSubmission("118", ids[0], 2411);
  sim().gradeSubmission("118", ids[1], 2412);
  await(state().refreshGradingActivity("118"));
  const GradingActivity* activity = state().gradingActivity("118");
  ASSERT_NE(activity, nullptr);
  EXPECT_TRUE(activity->lowerBound);
  EXPECT_EQ(gradedToday(UserId("2411")), 1) << "only the last grading of a submission is known";
  EXPECT_EQ(gradedToday(UserId("2412")), 1);
  const auto listed = sim().requestsTo("/api/v1/courses/118/students/submissions");
  ASSERT_FALSE(listed.empty());
  EXPECT_NE(listed[0].query.find("graded_since="), std::string::npos) << listed[0].query;
}

}  // namespace
}  // namespace gradeloom
