// The demo's data set read through the program itself, as the demo shows it.
#include <gtest/gtest.h>

#include <set>

#include "app/views/rows/staff_rows.h"
#include "tests/support/test_environment.h"
#include "tests/support/waiting_counts.h"

namespace gradeloom {
namespace {

using canvas_sim::Json;
using testing::await;

// Fixed seed and time for the whole file: the data is generated from these two values alone, so
// the exact counts asserted below hold on any day the tests run.
constexpr unsigned kSeed = 2026;
constexpr long long kNow = 1797000000;  // a fixed "now" for the submission ages

TEST(DemoDataSetTest, TheSameSeedAndTimeGiveTheSameData) {
  EXPECT_EQ(canvas_sim::demoDataSet(kSeed, kNow), canvas_sim::demoDataSet(kSeed, kNow));
  // Only the seed differs here, so a generator that ignored it would fail.
  EXPECT_NE(canvas_sim::demoDataSet(kSeed, kNow).dump(),
            canvas_sim::demoDataSet(kSeed + 1, kNow).dump());
}

class DemoDataTest : public testing::ConnectedFixture {
 protected:
  Json dataSet() override { return canvas_sim::demoDataSet(kSeed, kNow); }
  // Converts the same instant from seconds to microseconds, so that ages are measured against the
  // time the data was generated for and not the real clock.
  DateTime now() const { return DateTime::fromUnixMicroseconds(kNow * 1'000'000LL); }

  // Call after getCourses(), as both callers do. The course is populated before its waiting work
  // is listed, because that listing is split by the assignments already known. The result refers
  // to the state's own entry, not a copy.
  const CourseInfo& load(const CourseId& courseId) {
    CourseLoad load = await(state().populateCourse(courseId));
    // The message is evaluated only on failure, when configProblem holds a value to dereference.
    EXPECT_FALSE(load.configProblem) << *load.configProblem;
    await(state().getUngraded(courseId));
    return *state().courseInfo(courseId);
  }
};

TEST_F(DemoDataTest, ListsTheThreeTeachingCoursesAndNotTheOneTaken) {
  await(state().getCourses());
  std::vector<std::string> ids = courseIds();
  EXPECT_EQ(std::set<std::string>(ids.begin(), ids.end()),
            (std::set<std::string>{"3301", "3302", "3303"}));
}

TEST_F(DemoDataTest, TheLargeCourseLoadsWithClaimsAndQueuesOfEveryAge) {
  await(state().getCourses());
  const CourseInfo& course = load("3301");
  // At 100 a page, 612 students need seven pages, hence the seven requests expected below.
  EXPECT_EQ(course.studentsById.size(), 612u);
  EXPECT_EQ(course.groupsById.size(), 60u);
  EXPECT_EQ(course.staffById.size(), 6u);
  EXPECT_EQ(course.assignmentGroupsByName.size(), 8u);
  EXPECT_EQ(course.assignmentsById.size(), 40u);
  int emptyGroups = 0;
  for (const Group& group : course.groups()) emptyGroups += group.members.empty();
  EXPECT_EQ(emptyGroups, 3);

  // Colleagues' claims, read from the shared file through the program's reader.
  EXPECT_EQ(course.configFile.students.size(), 300u);
  EXPECT_EQ(course.configFile.groups.size(), 25u);
  EXPECT_EQ(course.configFile.assignments.size(), 30u);
  // An entry without a grader passes too: an empty optional differs from every id.
  for (const auto& [id, claim] : course.configFile.students) EXPECT_NE(claim.graderId, "2411");

  // Paging: the roster came in numbered pages of 100.
  EXPECT_GE(sim().requestsTo("/api/v1/courses/3301/users").size(), 7u);

  std::set<AgeColour> colours;
  std::size_t waiting = 0;
  // Rows with no waiting work carry no colour and are skipped.
  for (const StaffRow& row : staffRows(&course, UserId("2411"), now()))
    if (row.ungraded) colours.insert(row.ungraded->colour);
  // Counts only work that has a grader; ungradedWithoutGrader is left out of the total.
  for (const auto& [grader, list] : course.ungradedByGrader) waiting += list.size();
  EXPECT_EQ(colours, (std::set<AgeColour>{AgeColour::green, AgeColour::amber, AgeColour::red}));
  EXPECT_GT(waiting, 150u);

  // Every assignment's count is Canvas's own, the quiz with answers to mark among them.
  for (const auto& [id, counts] : testing::waitingCountsBesideCanvas(course, sim(), "3301"))
    EXPECT_EQ(counts.first, counts.second) << id;

  bool beyondAscii = false;
  // Bytes are read as unsigned char because a signed char is never 0x80 or more; UTF-8 uses such
  // bytes only for characters beyond ASCII.
  for (const Enrollment& student : course.students())
    for (unsigned char c : student.user->name) beyondAscii |= c >= 0x80;
  EXPECT_TRUE(beyondAscii);
}

TEST_F(DemoDataTest, TheOtherCoursesHaveNoSharedFileYet) {
  await(state().getCourses());
  for (const char* id : {"3302", "3303"}) {
    // load() also expects no configProblem, so a missing shared file must not be reported as one.
    const CourseInfo& course = load(id);
    EXPECT_GT(course.studentsById.size(), 20u) << id;
    EXPECT_TRUE(course.configFile.students.empty()) << id;
    EXPECT_TRUE(course.configFile.assignments.empty()) << id;
    // Checked after loading, so this also shows that opening a course does not create the file.
    EXPECT_TRUE(sim().fileContents(id, "gradeloom_config.json").empty()) << id;
  }
}

}  // namespace
}  // namespace gradeloom
