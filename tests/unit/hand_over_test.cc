#include "app/state/plans/hand_over.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "tests/support/course_records.h"

namespace gradeloom {
namespace {

using testing::person;

// Students s1, s2, … held by the given staff ("" for nobody).
struct Course {
  CourseInfo info{"Algebra"};
  ConfigFile arrangement;
  explicit Course(const std::vector<std::string>& holders) {
    for (std::size_t i = 0; i < holders.size(); ++i) {
      const std::string id = "s" + std::to_string(i + 1);
      info.studentsById.set(UserId(id), person(id, "Student " + id, "StudentEnrollment"));
      if (!holders[i].empty())
        arrangement.students.set(UserId(id), StudentGrading(UserId(id), UserId(holders[i])));
    }
  }
  // The student entries the plan gives, as "s1>a".
  std::vector<std::string> given(const HandOverPlan& plan) const {
    std::vector<std::string> out;
    for (const auto& [key, entry] : plan.changes)
      if (const auto* student = std::get_if<StudentGrading>(&entry))
        out.push_back(key + ">" + student->graderId->text());
    return out;
  }
};

struct StudentsCase {
  const char* name;
  std::vector<std::string> holders;
  std::vector<UserId> to;
  std::vector<std::string> given;
  std::vector<std::int64_t> after;  // students held afterwards, per colleague
};

class HandOverStudentsTest : public ::testing::TestWithParam<StudentsCase> {};

TEST_P(HandOverStudentsTest, EvensOutOverWhatTheColleaguesHold) {
  Course course(GetParam().holders);
  HandOverPlan plan = planHandOver(course.info, course.arrangement,
                                   {UserId("x"), GetParam().to, /*onlyWaiting=*/false});
  EXPECT_EQ(course.given(plan), GetParam().given);
  std::vector<std::int64_t> after;
  for (const HandOverShare& share : plan.shares) after.push_back(share.after.students);
  EXPECT_EQ(after, GetParam().after);
  EXPECT_EQ(plan.students, GetParam().given.size());
}

INSTANTIATE_TEST_SUITE_P(
    Claims, HandOverStudentsTest,
    ::testing::Values(
        StudentsCase{
            "Even", {"x", "x", "x", "x"}, {"a", "b"}, {"s1>a", "s2>a", "s3>b", "s4>b"}, {2, 2}},
        // a holds two already: b gets the larger share.
        StudentsCase{"ExistingLoads",
                     {"a", "a", "x", "x", "x", "x", "x", "x"},
                     {"a", "b"},
                     {"s3>a", "s4>a", "s5>b", "s6>b", "s7>b", "s8>b"},
                     {4, 4}},
        // a holds more than the level: all goes to b.
        StudentsCase{"OneHoldsMoreThanTheLevel",
                     {"a", "a", "a", "a", "x", "x"},
                     {"a", "b"},
                     {"s5>b", "s6>b"},
                     {4, 2}},
        StudentsCase{"NothingToHandOver", {"a", "", "b"}, {"a", "b"}, {}, {1, 1}},
        // Ticking the member themself changes nothing: they are left out.
        StudentsCase{"NotToThemself", {"x", "x"}, {"x", "a"}, {"s1>a", "s2>a"}, {2}},
        StudentsCase{"NobodyTicked", {"x", "x"}, {}, {}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// Groups weigh their members and assignments count one each; each kind is evened out on its own
// and every entry keeps what this version does not know.
TEST(HandOver, EveryKindGoesAndKeepsItsOtherMembers) {
  Course course({"x"});
  for (const auto& [id, members] :
       std::vector<std::pair<std::string, int>>{{"g1", 4}, {"g2", 1}, {"g3", 3}}) {
    Group group;
    group.id = GroupId(id);
    group.name = "Team " + id;
    group.membersCount = members;
    course.info.groupsById.set(GroupId(id), group);
    course.arrangement.groups.set(GroupId(id), GroupGrading(GroupId(id), UserId("x")));
  }
  AssignmentGrading homework(AssignmentId("9"), Grading::single, UserId("x"));
  homework.otherMembers = Json{{"note", "keep"}};
  course.arrangement.assignments.set("9", homework);
  course.arrangement.assignments.set(
      "10", AssignmentGrading(AssignmentId("10"), Grading::single, UserId("a")));
  HandOverPlan plan =
      planHandOver(course.info, course.arrangement, {UserId("x"), {"a", "b"}, false});
  EXPECT_EQ(plan.students, 1u);
  EXPECT_EQ(plan.groups, 3u);
  EXPECT_EQ(plan.assignments, 1u);
  ASSERT_EQ(plan.shares.size(), 2u);
  EXPECT_EQ(plan.shares[0].now, (Holdings{0, 0, 1}));
  EXPECT_EQ(plan.shares[0].after, (Holdings{1, 4, 1}));
  EXPECT_EQ(plan.shares[1].after, (Holdings{0, 4, 1})) << "g2 and g3 weigh 4 like g1";
  const auto& [key, entry] = plan.changes.back();
  EXPECT_EQ(key, "9");
  const auto& given = std::get<AssignmentGrading>(entry);
  EXPECT_EQ(given.graderId, UserId("b"));
  EXPECT_EQ(given.grading, Grading::single);
  EXPECT_EQ(given.otherMembers, homework.otherMembers);
  for (const auto& [changed, ignored] : plan.changes) EXPECT_NE(changed, "10") << "a's stays";
}

// Only what is waiting: the items with a submission in the member's queue go, the rest stays.
TEST(HandOver, OnlyWhatIsWaitingInTheirQueue) {
  Course course({"x", "x", "x", "x"});
  Group team;
  team.id = GroupId("g1");
  team.membersCount = 2;
  course.info.groupsById.set("g1", team);
  course.arrangement.groups.set("g1", GroupGrading(GroupId("g1"), UserId("x")));
  course.arrangement.groups.set("g2", GroupGrading(GroupId("g2"), UserId("x")));
  std::vector<Submission> queue(2);
  queue[0].id = "1", queue[0].assignmentId = AssignmentId("9"), queue[0].userId = UserId("s2");
  queue[1].id = "2", queue[1].assignmentId = AssignmentId("9"), queue[1].userId = UserId("s4");
  queue[1].groupId = GroupId("g1");
  course.info.ungradedByGrader.set("x", queue);
  HandOverPlan plan = planHandOver(course.info, course.arrangement, {UserId("x"), {"a"}, true});
  EXPECT_EQ(course.given(plan), (std::vector<std::string>{"s2>a", "s4>a"}));
  EXPECT_EQ(plan.groups, 1u) << "g1 has work waiting, g2 none";
  EXPECT_EQ(plan.changes.back().first, "g1");
  HandOverPlan all = planHandOver(course.info, course.arrangement, {UserId("x"), {"a"}, false});
  EXPECT_EQ(all.students, 4u);
  EXPECT_EQ(all.groups, 2u);
}

// A colleague limited to their own sections takes only students of those sections; a student
// none of the ticked may grade stays.
TEST(HandOver, ALimitedColleagueTakesOnlyTheirSectionsStudents) {
  Course course({"x", "x", "x", "x"});
  course.info.sectionsById.set(
      "1", Section{SectionId("1"), "Lab 1", {UserId("s1"), UserId("s2"), UserId("b")}});
  course.info.sectionsById.set("2", Section{SectionId("2"), "Lab 2", {UserId("s3"), UserId("s4")}});
  Enrollment b = person("b", "Bo", "TaEnrollment");
  b.limitedToSection = true;
  course.info.staffById.set("b", b);
  course.info.staffById.set("a", person("a", "Ann", "TaEnrollment"));
  // b first in order: its run would take s1 and s2 anyway; a takes Lab 2's.
  HandOverPlan both =
      planHandOver(course.info, course.arrangement, {UserId("x"), {"b", "a"}, false});
  EXPECT_EQ(course.given(both), (std::vector<std::string>{"s1>b", "s2>b", "s3>a", "s4>a"}));
  // a first: a's run takes s1, s2; b may not take s3 or s4, so a takes them too.
  HandOverPlan aFirst =
      planHandOver(course.info, course.arrangement, {UserId("x"), {"a", "b"}, false});
  for (const std::string& given : course.given(aFirst)) EXPECT_NE(given, "s3>b");
  for (const std::string& given : course.given(aFirst)) EXPECT_NE(given, "s4>b");
  EXPECT_EQ(aFirst.left, 0u);
  // b alone: Lab 2's students stay.
  HandOverPlan alone = planHandOver(course.info, course.arrangement, {UserId("x"), {"b"}, false});
  EXPECT_EQ(course.given(alone), (std::vector<std::string>{"s1>b", "s2>b"}));
  EXPECT_EQ(alone.left, 2u);
  // Groups: b takes only one all of whose members are in Lab 1.
  for (const auto& [id, members] : std::vector<std::pair<std::string, std::vector<UserId>>>{
           {"g1", {UserId("s1"), UserId("s2")}}, {"g2", {UserId("s2"), UserId("s3")}}}) {
    Group group;
    group.id = GroupId(id);
    group.members = members;
    group.membersCount = 2;
    course.info.groupsById.set(group.id, group);
    course.arrangement.groups.set(group.id, GroupGrading(group.id, UserId("x")));
  }
  HandOverPlan groups = planHandOver(course.info, course.arrangement, {UserId("x"), {"b"}, false});
  EXPECT_EQ(groups.groups, 1u);
  EXPECT_EQ(groups.groupsLeft, 1u);
}

// A moderated assignment graded by student lets only `grader_count` graders take part: Hand
// Over gives its students to no more, the colleagues who hold students already first; what no
// colleague may take stays with the member, and the plan says who was left out.
TEST(HandOver, NeverGivesAModeratedAssignmentMoreGradersThanCanvasAllows) {
  struct Case {
    const char* name;
    std::vector<std::string> holders;
    std::vector<UserId> to;
    bool onlyWaiting;
    std::vector<UserId> leftOut;
    std::size_t kept;
  };
  const std::vector<Case> cases = {
      {"TwoPlacesThreeTicked", {"x", "x", "x", "x"}, {"a", "b", "c"}, false, {UserId("c")}, 0},
      {"AHolderComesFirst", {"x", "x", "x", "c"}, {"a", "b", "c"}, false, {UserId("b")}, 0},
      {"ColleaguesFillEveryPlace", {"x", "x", "y", "z"}, {"a"}, false, {UserId("a")}, 2},
      // The member keeps what is not waiting, and so a place.
      {"TheMemberKeepsAPlace", {"x", "x", "x"}, {"a", "b"}, true, {UserId("b")}, 0},
      {"RoomForAll", {"x", "x", "x", "x"}, {"a", "b"}, false, {}, 0},
  };
  for (const Case& c : cases) {
    Course course(c.holders);
    Assignment essay{AssignmentId("e"), "Essay", 10};
    essay.moderatedGrading = true;
    essay.graderCount = 2;
    course.info.fileAssignmentGroup({"Essays", {essay}});
    course.arrangement.assignments.set("e", AssignmentGrading("e", Grading::byStudent));
    if (c.onlyWaiting) {  // only s1 waits in x's queue
      std::vector<Submission> queue(1);
      queue[0].id = "1", queue[0].assignmentId = AssignmentId("e"), queue[0].userId = UserId("s1");
      course.info.ungradedByGrader.set("x", queue);
    }
    const HandOverPlan plan =
        planHandOver(course.info, course.arrangement, {UserId("x"), c.to, c.onlyWaiting});
    if (c.leftOut.empty()) {
      EXPECT_TRUE(plan.moderation.empty()) << c.name;
    } else {
      ASSERT_EQ(plan.moderation.size(), 1u) << c.name;
      EXPECT_EQ(plan.moderation[0].assignment, "Essay");
      EXPECT_EQ(plan.moderation[0].leftOut, c.leftOut) << c.name;
    }
    EXPECT_EQ(plan.studentsKeptByModeration, c.kept) << c.name;
    EXPECT_EQ(plan.left, 0u) << c.name << ": nobody stays for their sections";
    // Graders of the essay after the plan (whoever holds a student then): no more than Canvas
    // allows, or than there were already.
    std::map<std::string, std::string> holder;
    for (std::size_t i = 0; i < c.holders.size(); ++i)
      holder["s" + std::to_string(i + 1)] = c.holders[i];
    const std::set<std::string> before(c.holders.begin(), c.holders.end());
    for (const std::string& given : course.given(plan))
      holder[given.substr(0, given.find('>'))] = given.substr(given.find('>') + 1);
    std::set<std::string> graders;
    for (const auto& [student, grader] : holder) graders.insert(grader);
    EXPECT_LE(graders.size(), std::max<std::size_t>(2, before.size())) << c.name;
  }
}

}  // namespace
}  // namespace gradeloom
