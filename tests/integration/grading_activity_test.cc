// The course's grading activity, read from Canvas's grade-change log, or from the graded
// submissions where the log is refused.
#include <gtest/gtest.h>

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
