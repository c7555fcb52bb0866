/*
 * Checks how a CourseInfo files loaded Canvas records into its maps and then shares ungraded
 * submissions out among the staff. Enrollments, groups and assignments go in as JSON and are
 * looked up by text id. Submissions are filed by combining the staff list with the arrangement in
 * configFile, so both must be set before a load for it to reach the right queue. Changing the
 * arrangement later moves nothing by itself; a new load or fileUngradedAgain applies it. The
 * helpers build small records whose ids spell out what they are, which keeps the expected lists
 * readable.
 */
#include "app/state/course/course_info.h"

#include <gtest/gtest.h>

#include "app/platform/errors.h"
#include "tests/support/id_texts.h"

namespace gradeloom {
namespace {

// The ids are JSON numbers here, while the tests look users up by text such as "1", so reading has
// to convert them.
Json enrollment(int userId, const char* type) {
  return Json{{"user_id", userId},
              {"type", type},
              {"user", {{"id", userId}, {"name", "U" + std::to_string(userId)}}}};
}

// The id joins assignment and user, as in single/2. Two calls with the same pair therefore give
// the same submission id, which the refresh test uses to send one submission twice.
Submission submission(const std::string& assignment, const std::string& user,
                      std::optional<GroupId> group = std::nullopt) {
  Submission s;
  s.assignmentId = AssignmentId(assignment);
  s.userId = UserId(user);
  s.groupId = std::move(group);
  s.id = assignment + "/" + user;
  return s;
}

TEST(CourseInfoFiling, SortsEnrollmentsIntoStudentsAndStaff) {
  CourseInfo info("Course");
  // User 1 is both student and TA and must appear in both maps. The designer and the observer
  // belong in neither.
  info.setEnrollments(
      Json::array({enrollment(1, "StudentEnrollment"), enrollment(1, "TaEnrollment"),
                   enrollment(2, "TeacherEnrollment"), enrollment(3, "DesignerEnrollment"),
                   enrollment(4, "ObserverEnrollment"), enrollment(5, "StudentEnrollment")}));
  EXPECT_EQ(info.studentsById.keys(), (std::vector<std::string>{"1", "5"}));
  EXPECT_EQ(info.staffById.keys(), (std::vector<std::string>{"1", "2"}));
  ASSERT_NE(info.ta("2"), nullptr) << "ta finds teachers too";
  EXPECT_EQ(info.student("3"), nullptr);
  EXPECT_EQ(info.ta("4"), nullptr);

  // A later enrollment of the same user replaces the earlier one in place; nothing is removed.
  Json again = enrollment(1, "StudentEnrollment");
  again["course_section_id"] = 99;
  // Keys keep the order of first filing: 1 stays in front although it comes after 6 here, 6 is
  // added at the end, and 5 stays although this second list lacks it.
  info.setEnrollments(Json::array({enrollment(6, "StudentEnrollment"), again}));
  EXPECT_EQ(info.studentsById.keys(), (std::vector<std::string>{"1", "5", "6"}));
  EXPECT_EQ(info.student("1")->courseSectionId, "99");
}

TEST(CourseInfoFiling, AFailedReadKeepsTheElementsBeforeIt) {
  CourseInfo info("Course");
  // The 7 is not an enrollment object, so reading stops there, after student 1 has already been
  // filed. Filing is element by element, not all or nothing.
  EXPECT_THROW(info.setEnrollments(Json::array({enrollment(1, "StudentEnrollment"), 7})),
               FormatError);
  EXPECT_EQ(info.students().size(), 1u);
  // An id and a name alone are not enough for a group.
  EXPECT_THROW(info.setGroups(Json::array({Json{{"id", 1}, {"name", "G"}}})), FormatError);
}

TEST(CourseInfoFiling, AssignmentGroupsOfTheSameNameShareOnePlace) {
  CourseInfo info("Course");
  info.setAssignmentGroups(parseJson(R"([
    {"name":"Homework","assignments":[{"id":1,"name":"A1"}]},
    {"name":"Exams","assignments":[{"id":2,"name":"E1"}]},
    {"name":"Homework","assignments":[{"id":3,"name":"A2"}]}])"));
  auto groups = info.assignmentGroups();
  ASSERT_EQ(groups.size(), 2u);
  EXPECT_EQ(groups[0].name, "Homework");
  EXPECT_EQ(groups[0].assignments.front().name, "A2") << "the later group, in the earlier place";
  // Assignment 1 is still found by id although the later Homework group replaced the one that
  // listed it.
  EXPECT_EQ(info.assignmentsById.keys(), (std::vector<std::string>{"1", "2", "3"}));
}

// Staff: 10 and 11. Students 1 and 2; student 2 claimed by 11. Group 7 claimed by 10, group 8
// released. Assignment entries below cover every arrangement.
CourseInfo attributionCourse() {
  CourseInfo info("Course");
  info.setEnrollments(
      Json::array({enrollment(10, "TaEnrollment"), enrollment(11, "TeacherEnrollment"),
                   enrollment(1, "StudentEnrollment"), enrollment(2, "StudentEnrollment")}));
  ConfigFile& c = info.configFile;
  // The first two entries name grader 10 on purpose: for undefined and autograded assignments a
  // named grader must have no effect.
  c.assignments.set("undef", AssignmentGrading("undef", Grading::undefined, "10"));
  c.assignments.set("auto", AssignmentGrading("auto", Grading::autograded, "10"));
  c.assignments.set("single", AssignmentGrading("single", Grading::single, "10"));
  c.assignments.set("singleNone", AssignmentGrading("singleNone", Grading::single));
  // 99 is not on the staff, so this claim points at someone without a queue.
  c.assignments.set("singleGone", AssignmentGrading("singleGone", Grading::single, "99"));
  c.assignments.set("byStudent", AssignmentGrading("byStudent", Grading::byStudent));
  c.assignments.set("byGroup", AssignmentGrading("byGroup", Grading::byGroup));
  c.students.set("2", StudentGrading("2", "11"));
  // An entry without a grader is a released claim, which is a different state from student 1, who
  // has no entry at all. Both must lead to no grader.
  c.students.set("3", StudentGrading("3"));
  c.groups.set("7", GroupGrading("7", "10"));
  c.groups.set("8", GroupGrading("8"));
  return info;
}

struct AttributionCase {
  const char* name;
  Submission submission;
  // Empty when the submission must not land in any queue.
  std::optional<std::string> grader;
};

class AttributionTest : public ::testing::TestWithParam<AttributionCase> {};

TEST_P(AttributionTest, FilesTheSubmissionUnderItsGrader) {
  CourseInfo info = attributionCourse();
  info.setUngradedSubmissions({GetParam().submission});
  // Both staff members get a queue at each load, even when nothing is filed under them, and
  // students get none.
  EXPECT_EQ(info.ungradedByGrader.keys(), (std::vector<std::string>{"10", "11"}));
  for (const auto& [grader, list] : info.ungradedByGrader) {
    // An empty optional never equals a string, so a case without a grader expects size 0 in both
    // queues.
    bool expected = GetParam().grader == grader.text();
    EXPECT_EQ(list.size(), expected ? 1u : 0u) << "grader " << grader;
  }
}

// In ByGroupWithoutGroup the student is claimed by 11, yet the submission stays without a grader:
// grading by group does not fall back on the student's claim. ByGroupClaimed is the reverse, a
// student without a claim whose group 7 leads to 10.
INSTANTIATE_TEST_SUITE_P(
    Arrangements, AttributionTest,
    ::testing::Values(
        AttributionCase{"NoEntry", submission("none", "1"), std::nullopt},
        AttributionCase{"Undefined", submission("undef", "1"), std::nullopt},
        AttributionCase{"Autograded", submission("auto", "1"), std::nullopt},
        AttributionCase{"Single", submission("single", "1"), "10"},
        AttributionCase{"SingleWithoutGrader", submission("singleNone", "1"), std::nullopt},
        AttributionCase{"GraderNoLongerStaff", submission("singleGone", "1"), std::nullopt},
        AttributionCase{"ByStudentClaimed", submission("byStudent", "2"), "11"},
        AttributionCase{"ByStudentUnclaimed", submission("byStudent", "1"), std::nullopt},
        AttributionCase{"ByStudentReleased", submission("byStudent", "3"), std::nullopt},
        AttributionCase{"ByGroupClaimed", submission("byGroup", "1", "7"), "10"},
        AttributionCase{"ByGroupReleased", submission("byGroup", "1", "8"), std::nullopt},
        AttributionCase{"ByGroupWithoutGroup", submission("byGroup", "2"), std::nullopt},
        AttributionCase{"ByGroupUnknownGroup", submission("byGroup", "1", "9"), std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CourseInfoUngraded, ListsFollowStaffOrderAndTheConfigurationAtThatTime) {
  CourseInfo info = attributionCourse();
  // Queues first come into being with a load; before that, asking for one gives an empty list
  // instead of failing.
  EXPECT_TRUE(info.ungradedByGrader.empty());
  EXPECT_TRUE(info.ungraded("10").empty());
  info.setUngradedSubmissions(
      {submission("single", "1"), submission("byStudent", "2"), submission("single", "2")});
  EXPECT_EQ(info.ungraded("10").size(), 2u);
  EXPECT_EQ(info.ungraded("10")[1].userId, "2") << "server order is kept";
  EXPECT_TRUE(info.ungraded("1").empty()) << "a student has no list";

  // A new claim moves nothing until the next load.
  info.configFile.students.set("2", StudentGrading("2", "10"));
  // Student 2 is now claimed by 10, but the submission filed earlier is still in 11's queue.
  EXPECT_EQ(info.ungraded("11").size(), 1u);
  // An empty load clears both lists but keeps both staff keys.
  info.setUngradedSubmissions({});
  EXPECT_EQ(info.ungradedByGrader.size(), 2u);
  EXPECT_TRUE(info.ungraded("11").empty());
}

// Each queue keeps Canvas's listing order however its submissions came: in parts listed side by
// side, filed again after a claim, or changed by a refresh.
TEST(CourseInfoUngraded, EachQueueKeepsTheListingOrder) {
  CourseInfo info = attributionCourse();
  // Sets the position in Canvas's listing by which queues are ordered.
  auto placed = [](Submission s, std::uint32_t listed) {
    s.listed = listed;
    return s;
  };
  // Holds the course by reference, so each call reads the queues as they are at that point in the
  // test.
  auto ids = [&info](const std::string& grader) {
    std::vector<std::string> out;
    for (const Submission& s : info.ungraded(UserId(grader))) out.push_back(s.id);
    return out;
  };
  std::vector<std::vector<Submission>> parts(2);
  // The two parts interleave: positions 0 and 2 here, 1 and 3 in the other. Simply appending one
  // part to the other would put single/2 in the right place only by chance, so the positions have
  // to be used.
  parts[0] = {placed(submission("single", "1"), 0), placed(submission("byStudent", "2"), 2)};
  parts[1] = {placed(submission("single", "2"), 1), placed(submission("single", "3"), 3)};
  info.setUngradedParts(std::move(parts));
  EXPECT_EQ(ids("10"), (std::vector<std::string>{"single/1", "single/2", "single/3"}));
  EXPECT_EQ(ids("11"), (std::vector<std::string>{"byStudent/2"}));

  info.configFile.students.set("2", StudentGrading("2", "10"));
  // byStudent/2 moves from 11 to 10 and, at position 2, goes between single/2 at 1 and single/3 at
  // 3, not to the end.
  info.fileUngradedAgain();
  EXPECT_EQ(ids("10"),
            (std::vector<std::string>{"single/1", "single/2", "byStudent/2", "single/3"}));

  // single/2 submitted again after its grade comes in both of a refresh's listings.
  info.updateUngraded(
      {submission("single", "2"), submission("single", "4"), submission("single", "2")},
      {"single/1"});
  EXPECT_EQ(ids("10"),
            (std::vector<std::string>{"byStudent/2", "single/3", "single/2", "single/4"}))
      << "graded out; sent again and new at the end, each once";
  // Filing again orders by position, so the update must have given single/2 and single/4 new
  // positions after the existing ones. Had single/2 kept its old position 1, it would jump back to
  // the front here.
  info.fileUngradedAgain();
  EXPECT_EQ(ids("10"),
            (std::vector<std::string>{"byStudent/2", "single/3", "single/2", "single/4"}));
}

}  // namespace
}  // namespace gradeloom
