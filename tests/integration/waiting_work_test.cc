// The waiting work of a course: the whole listing, and the refresh that asks Canvas only for
// what was submitted or graded since.
#include <map>
#include <set>

#include "tests/support/test_environment.h"
#include "tools/canvas_sim/records.h"

namespace gradeloom {
namespace {

using namespace testing;

constexpr const char* kSubmissions = "/api/v1/courses/118/students/submissions";

class WaitingWorkTest : public ConnectedFixture {
 protected:
  void SetUp() override {
    ConnectedFixture::SetUp();
    state().courseInfos.set("118", CourseInfo("Data Structures (Fall)"));
    await(state().populateCourse("118"));
    // Every waiting submission of the first assignment is the signed-in TA's.
    state().setGrading("9001", "118", AssignmentGrading("9001", Grading::single, "2411"));
    ASSERT_TRUE(waitUntilQuiet());
    await(state().getUngraded("118"));
  }

  // Each queue's submission ids (the key "" for work no one grades).
  std::map<std::string, std::set<std::string>> queues() {
    std::map<std::string, std::set<std::string>> out;
    if (!state().courseInfo("118")) return out;
    const CourseInfo& info = *state().courseInfo("118");
    for (const auto& [grader, list] : info.ungradedByGrader)
      for (const Submission& s : list) out[grader].insert(s.id);
    for (const Submission& s : info.ungradedWithoutGrader) out[""].insert(s.id);
    return out;
  }
  std::vector<canvas_sim::RecordedRequest> listings() { return sim().requestsTo(kSubmissions); }
  static bool asks(const canvas_sim::RecordedRequest& r, const std::string& parameter) {
    return r.query.find(parameter + "=") != std::string::npos;
  }
};

// Graded in the browser, submitted anew, submitted again after a grade: two short listings
// bring the queues to what a whole listing shows.
TEST_F(WaitingWorkTest, ARefreshAsksOnlyForWhatChanged) {
  ASSERT_EQ(queues()["2411"].size(), 8u);
  sim().gradeSubmission("118", 700201);  // 3101's first assignment
  sim().gradeSubmission("118", 700203);  // 3102's first assignment, then submitted again
  sim().submit("118", canvas_sim::records::submission(700203, 9001, 3102, "", nullptr));
  // Canvas keeps the grade's time on a submission sent again: it is in both listings.
  for (canvas_sim::Json& s : sim().data()["submissions"]["118"])
    if (s["id"] == 700203) s["graded_at"] = s["submitted_at"];
  sim().submit("118", canvas_sim::records::submission(700299, 9001, 3105, "", nullptr));
  sim().clearRequests();

  await(state().refreshUngraded("118"));
  ASSERT_EQ(listings().size(), 2u);
  EXPECT_TRUE(asks(listings()[0], "submitted_since"));
  EXPECT_TRUE(asks(listings()[1], "graded_since"));
  const auto refreshed = queues();
  EXPECT_FALSE(refreshed.at("2411").contains("700201")) << "graded";
  EXPECT_TRUE(refreshed.at("2411").contains("700203")) << "submitted again after its grade";
  EXPECT_TRUE(refreshed.at("2411").contains("700299")) << "submitted anew";
  EXPECT_EQ(state().courseInfo("118")->ungraded("2411").size(), 8u) << "each once";

  sim().clearRequests();
  await(state().getUngraded("118"));
  EXPECT_EQ(listings().size(), 1u);
  EXPECT_FALSE(asks(listings()[0], "submitted_since"));
  EXPECT_EQ(queues(), refreshed) << "the same queues as the whole listing";
}

// What the two filters cannot show (a grade removed, a submission deleted) waits for the whole
// listing, which a refresh runs once half an hour has passed since the last.
TEST_F(WaitingWorkTest, EveryHalfHourARefreshListsEverything) {
  canvas_sim::Json& all = sim().data()["submissions"]["118"];
  all.erase(all.begin());  // 700201 deleted
  sim().clearRequests();
  await(state().refreshUngraded("118"));
  EXPECT_TRUE(queues()["2411"].contains("700201")) << "a deletion does not show in the filters";

  clock().advance(static_cast<unsigned>(ServerInfoNotifier::kWholeListingEveryUs / 1000));
  sim().clearRequests();
  await(state().refreshUngraded("118"));
  ASSERT_EQ(listings().size(), 1u);
  EXPECT_FALSE(asks(listings()[0], "submitted_since"));
  EXPECT_FALSE(queues()["2411"].contains("700201"));
}

// A failed refresh keeps the queues, and the next one looks back to the last that succeeded.
TEST_F(WaitingWorkTest, AFailedRefreshLeavesNothingOut) {
  sim().gradeSubmission("118", 700201);
  canvas_sim::Fault failing = canvas_sim::Fault::throttle(kSubmissions, 500);
  sim().addFault(failing);
  EXPECT_ANY_THROW(await(state().refreshUngraded("118")));
  EXPECT_TRUE(queues()["2411"].contains("700201")) << "kept as they were";
  sim().clearFaults();
  sim().clearRequests();
  await(state().refreshUngraded("118"));
  EXPECT_EQ(listings().size(), 2u);
  EXPECT_FALSE(queues()["2411"].contains("700201"));
}

}  // namespace
}  // namespace gradeloom
