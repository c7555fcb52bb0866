#include "app/state/plans/work_division.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>

#include "tests/support/course_records.h"

namespace gradeloom {
namespace {

using testing::person;
using What = DivisionRequest::What;

// Students s1, s2, … held by the given staff ("" for nobody).
CourseInfo courseWith(const std::vector<std::string>& holders, ConfigFile& arrangement) {
  CourseInfo course("Algebra");
  for (std::size_t i = 0; i < holders.size(); ++i) {
    const std::string id = "s" + std::to_string(i + 1);
    course.studentsById.set(UserId(id),
                            person(id, "Student " + std::to_string(i + 1), "StudentEnrollment"));
    if (!holders[i].empty())
      arrangement.students.set(UserId(id), StudentGrading(UserId(id), UserId(holders[i])));
  }
  return course;
}

std::vector<std::int64_t> totals(const DivisionPlan& plan) {
  std::vector<std::int64_t> out;
  for (const StaffShare& share : plan.shares) out.push_back(share.total);
  return out;
}

struct EvenCase {
  const char* name;
  std::vector<std::string> holders;
  std::vector<UserId> staff;
  bool everyone;
  std::vector<std::int64_t> totals;
};

class EvenTotalsTest : public ::testing::TestWithParam<EvenCase> {};

TEST_P(EvenTotalsTest, LevelsTheTotalsAsFarAsTheClaimsAllow) {
  ConfigFile arrangement;
  CourseInfo course = courseWith(GetParam().holders, arrangement);
  DivisionRequest request{What::students, GetParam().staff, GetParam().everyone, false};
  DivisionPlan plan = planDivision(course, arrangement, request);
  EXPECT_EQ(totals(plan), GetParam().totals);
  // Only what nobody holds changes hands, unless everything is divided again.
  for (const DivisionPlan::Item& item : plan.items) {
    if (!GetParam().everyone) {
      EXPECT_EQ(arrangement.students.find(UserId(item.id)), nullptr) << item.id;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Claims, EvenTotalsTest,
    ::testing::Values(
        EvenCase{
            "NothingClaimed", std::vector<std::string>(10, ""), {"a", "b", "c"}, false, {4, 3, 3}},
        EvenCase{"ExistingClaims",
                 {"a", "a", "a", "c", "", "", "", "", "", ""},
                 {"a", "b", "c"},
                 false,
                 {4, 3, 3}},
        EvenCase{"OneHoldsMoreThanTheShare",
                 {"a", "a", "a", "a", "a", "a", "a", "a", "", "", "", ""},
                 {"a", "b", "c"},
                 false,
                 {8, 2, 2}},
        EvenCase{"AColleagueNotChosenKeepsTheirs",
                 {"x", "x", "x", "", "", "", ""},
                 {"a", "b"},
                 false,
                 {2, 2}},
        EvenCase{"EveryoneDividesAgain",
                 {"a", "a", "a", "a", "a", "a", "", "", ""},
                 {"a", "b", "c"},
                 true,
                 {3, 3, 3}},
        EvenCase{"NothingUnclaimed", {"a", "b"}, {"a", "b"}, false, {1, 1}},
        EvenCase{"OneStaffMember", std::vector<std::string>(5, ""), {"a"}, false, {5}}),
    [](const auto& info) { return std::string(info.param.name); });

// A course of sections named by their students ("s1 s2 s3"); staff listed after "|" in a
// section's text are members limited to their sections ("s1 s2 | a").
struct SectionCase {
  const char* name;
  std::vector<std::string> sections;
  std::map<std::string, std::string> holders;  // student → staff
  std::vector<UserId> staff;
  bool everyone;
  // Per chosen member: their sections (by number, "1 3") and their total.
  std::vector<std::pair<std::string, std::int64_t>> shares;
  std::size_t studentsLeft = 0;
};

class BySectionTest : public ::testing::TestWithParam<SectionCase> {};

TEST_P(BySectionTest, GivesWholeSectionsBalancedByStudents) {
  const SectionCase& param = GetParam();
  CourseInfo course("Algebra");
  ConfigFile arrangement;
  std::set<std::string> limited;
  for (std::size_t k = 0; k < param.sections.size(); ++k) {
    Section section{SectionId(std::to_string(k + 1)), "Lab " + std::to_string(k + 1), {}};
    std::istringstream words(param.sections[k]);
    bool staffPart = false;
    for (std::string word; words >> word;) {
      if (word == "|") {
        staffPart = true;
        continue;
      }
      section.members.push_back(UserId(word));
      if (staffPart) limited.insert(word);
      if (!staffPart && !course.student(UserId(word)))
        course.studentsById.set(UserId(word), person(word, "Student " + word, "StudentEnrollment"));
    }
    course.sectionsById.set(section.id, section);
  }
  for (const UserId& id : param.staff) {
    Enrollment staff = person(id.text(), "TA " + id.text(), "TaEnrollment");
    staff.limitedToSection = limited.count(id.text()) > 0;
    course.staffById.set(id, staff);
  }
  for (const auto& [student, staff] : param.holders)
    arrangement.students.set(UserId(student), StudentGrading(UserId(student), UserId(staff)));

  DivisionRequest request{What::students, param.staff, param.everyone, false, true};
  DivisionPlan plan = planDivision(course, arrangement, request);
  std::vector<std::pair<std::string, std::int64_t>> shares;
  for (const StaffShare& share : plan.shares) {
    std::string numbers;
    for (const SectionId& id : share.sections) numbers += (numbers.empty() ? "" : " ") + id.text();
    shares.emplace_back(numbers, share.total);
  }
  EXPECT_EQ(shares, param.shares);
  EXPECT_EQ(plan.studentsLeft, param.studentsLeft);
  // Every student given goes to the holder of the section they were counted in, and a limited
  // member gets only students of their own sections.
  for (const DivisionPlan::Item& item : plan.items) {
    const Enrollment* staff = course.ta(UserId(item.staffId));
    ASSERT_NE(staff, nullptr);
    if (!staff->limitedToSection) continue;
    bool shared = false;
    for (const Section* section : course.sectionsOf(UserId(item.id))) {
      const auto& members = section->members;
      shared |= std::find(members.begin(), members.end(), item.staffId) != members.end();
    }
    EXPECT_TRUE(shared) << item.id << " given to " << item.staffId;
  }
  EXPECT_EQ(planDivision(course, arrangement, request), plan) << "the same input, the same plan";
}

INSTANTIATE_TEST_SUITE_P(
    Sections, BySectionTest,
    ::testing::Values(
        // Biggest first, each to the smallest total: 5+2 against 3+2 (no split is closer).
        SectionCase{"UnequalSections",
                    {"s1 s2 s3 s4 s5", "s6 s7 s8", "s9 s10", "s11 s12"},
                    {},
                    {"a", "b"},
                    false,
                    {{"1 4", 7}, {"2 3", 5}}},
        // a may grade only Lab 3: it gets Lab 3 however small, the rest goes to b.
        SectionCase{"ALimitedMemberGetsOnlyTheirs",
                    {"s1 s2 s3 s4 s5", "s6 s7 s8", "s9 s10 | a"},
                    {},
                    {"a", "b"},
                    false,
                    {{"3", 2}, {"1 2", 8}}},
        // s1 is in Labs 1 and 2; only a (limited to Lab 2) is chosen: s1 goes with Lab 2, s2
        // (only in Lab 1) stays as it is.
        SectionCase{
            "AStudentInTwoSections", {"s1 s2", "s1 s3 | a"}, {}, {"a"}, false, {{"2", 2}}, 1},
        // A student in two sections counts once, in the first.
        SectionCase{"CountedOnceInTheFirstSection",
                    {"s1 s2 s3", "s3 s4"},
                    {},
                    {"a", "b"},
                    false,
                    {{"1", 3}, {"2", 1}}},
        // Unclaimed only: a holds 4 already, so both sections left go to b (4 against 5).
        SectionCase{"ExistingClaimsCount",
                    {"s1 s2 s3 s4", "s5 s6 s7", "s8 s9"},
                    {{"s1", "a"}, {"s2", "a"}, {"s3", "a"}, {"s4", "a"}},
                    {"a", "b"},
                    false,
                    {{"", 4}, {"2 3", 5}}},
        // Everyone: the claims are divided again by section.
        SectionCase{"EveryoneDividesAgain",
                    {"s1 s2 s3", "s4 s5 s6"},
                    {{"s1", "b"}, {"s4", "a"}},
                    {"a", "b"},
                    true,
                    {{"1", 3}, {"2", 3}}},
        SectionCase{"NothingToDivide",
                    {"s1", "s2"},
                    {{"s1", "a"}, {"s2", "b"}},
                    {"a", "b"},
                    false,
                    {{"", 1}, {"", 1}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WorkDivision, EachStaffMemberGetsOneRunOfTheListUnlessMixed) {
  ConfigFile arrangement;
  CourseInfo course = courseWith(std::vector<std::string>(7, ""), arrangement);
  DivisionPlan blocks =
      planDivision(course, arrangement, {What::students, {"a", "b"}, false, false});
  std::vector<std::string> owners;
  for (const auto& item : blocks.items) owners.push_back(item.staffId.text());
  EXPECT_EQ(owners, (std::vector<std::string>{"a", "a", "a", "a", "b", "b", "b"}));
  DivisionPlan mixed = planDivision(course, arrangement, {What::students, {"a", "b"}, false, true});
  owners.clear();
  for (const auto& item : mixed.items) owners.push_back(item.staffId.text());
  EXPECT_EQ(owners, (std::vector<std::string>{"a", "b", "a", "b", "a", "b", "a"}));
  EXPECT_EQ(planDivision(course, arrangement, {What::students, {"a", "b"}, false, true}), mixed)
      << "the same input, the same plan";
}

TEST(WorkDivision, GroupsWeighAsManyAsTheirMembers) {
  CourseInfo course("Algebra");
  const std::int64_t sizes[] = {5, 1, 1, 1, 4, 2};
  for (std::size_t i = 0; i < 6; ++i) {
    Group group;
    group.id = GroupId("g" + std::to_string(i + 1));
    group.name = "Team " + std::to_string(i + 1);
    group.membersCount = sizes[i];
    course.groupsById.set(group.id, group);
  }
  ConfigFile arrangement;
  DivisionPlan plan = planDivision(course, arrangement, {What::groups, {"a", "b"}, false, true});
  ASSERT_EQ(plan.shares.size(), 2u);
  EXPECT_EQ(plan.shares[0].total + plan.shares[1].total, 14);
  EXPECT_LE(std::abs(plan.shares[0].total - plan.shares[1].total), 2)
      << "as level as whole groups allow";
}

TEST(WorkDivision, EveryoneCountsTheColleaguesClaimsThatChange) {
  ConfigFile arrangement;
  CourseInfo course = courseWith({"a", "a", "a", "a", "x", ""}, arrangement);
  DivisionPlan plan = planDivision(course, arrangement, {What::students, {"a", "b"}, true, false});
  EXPECT_EQ(totals(plan), (std::vector<std::int64_t>{3, 3}));
  EXPECT_EQ(plan.shares[0].holdsNow, 4);
  // s4 goes from a to b, and s5 from x to b; s1-s3 stay a's.
  EXPECT_EQ(plan.colleaguesClaimsChanged, 2u);
}

// Without "by section" too, a member limited to their own sections gets only students of
// those sections and groups all of whose members are in them; what nobody ticked may take
// stays as it is.
TEST(WorkDivision, ALimitedMemberGetsOnlyWhatIsWithinTheirSections) {
  ConfigFile arrangement;
  CourseInfo course = courseWith(std::vector<std::string>(6, ""), arrangement);
  course.sectionsById.set(
      "1", Section{SectionId("1"), "Lab 1", {UserId("s1"), UserId("s2"), UserId("s3")}});
  course.sectionsById.set(
      "2", Section{SectionId("2"), "Lab 2", {UserId("s4"), UserId("s5"), UserId("b")}});
  Enrollment limited = person("b", "Bo", "TaEnrollment");
  limited.limitedToSection = true;
  course.staffById.set("b", limited);
  course.staffById.set("a", person("a", "Ann", "TaEnrollment"));
  for (bool mix : {false, true}) {
    SCOPED_TRACE(mix ? "mixed" : "in runs");
    // b first: a run of b's would take s1-s3, which b cannot see.
    const DivisionPlan plan =
        planDivision(course, arrangement, {What::students, {"b", "a"}, false, mix});
    for (const DivisionPlan::Item& item : plan.items)
      if (item.staffId == UserId("b")) {
        EXPECT_TRUE(item.id == "s4" || item.id == "s5") << item.id;
      }
    EXPECT_EQ(plan.items.size(), 6u) << "a takes the rest";
    EXPECT_EQ(plan.studentsLeft, 0u);
    // b alone: only Lab 2's students; s6 (in no section) and Lab 1's stay.
    const DivisionPlan alone =
        planDivision(course, arrangement, {What::students, {"b"}, false, mix});
    EXPECT_EQ(alone.items.size(), 2u);
    EXPECT_EQ(alone.studentsLeft, 4u);
  }
  // Groups: one within Lab 2, one with a member outside it, one whose members are not known.
  const std::vector<std::pair<std::string, std::vector<UserId>>> teams = {
      {"g1", {UserId("s4"), UserId("s5")}}, {"g2", {UserId("s1"), UserId("s4")}}, {"g3", {}}};
  for (const auto& [id, members] : teams) {
    Group group;
    group.id = GroupId(id);
    group.members = members;
    group.membersCount = static_cast<std::int64_t>(members.size());
    course.groupsById.set(group.id, group);
  }
  const DivisionPlan groups =
      planDivision(course, arrangement, {What::groups, {"b"}, false, false});
  ASSERT_EQ(groups.items.size(), 1u);
  EXPECT_EQ(groups.items[0].id, "g1");
  EXPECT_EQ(groups.studentsLeft, 2u);
}

// A moderated assignment graded by student lets only `grader_count` graders take part: Divide
// gives its students to no more, those who keep students counting first, and says who got none.
TEST(ModeratedDivisionTest, NeverGivesAModeratedAssignmentMoreGradersThanCanvasAllows) {
  struct Case {
    const char* name;
    std::vector<std::string> holders;
    bool everyone;
    std::vector<UserId> leftOut;
  };
  const std::vector<Case> cases = {
      {"NothingClaimed", std::vector<std::string>(9, ""), false, {UserId("c")}},
      {"AColleagueKeepsAPlace", {"x", "", "", "", "", "", ""}, false, {UserId("b"), UserId("c")}},
      {"TheTickedWhoKeepComeFirst", {"c", "", "", "", ""}, false, {UserId("b")}},
      {"EveryoneAgain", {"x", "x", "", "", "", ""}, true, {UserId("c")}},
  };
  for (const Case& c : cases) {
    ConfigFile arrangement;
    CourseInfo course = courseWith(c.holders, arrangement);
    Assignment essay{AssignmentId("e"), "Essay", 10};
    essay.moderatedGrading = true;
    essay.graderCount = 2;
    course.fileAssignmentGroup({"Essays", {essay}});
    arrangement.assignments.set("e", AssignmentGrading("e", Grading::byStudent));
    const DivisionRequest request{What::students, {"a", "b", "c"}, c.everyone, false};
    const DivisionPlan plan = planDivision(course, arrangement, request);
    ASSERT_TRUE(plan.moderation) << c.name;
    EXPECT_EQ(plan.moderation->assignment, "Essay");
    EXPECT_EQ(plan.moderation->leftOut, c.leftOut) << c.name;
    ASSERT_EQ(plan.shares.size(), 3u) << "one share per ticked member, in order";
    // Graders of the essay after the plan: whoever holds a student then.
    std::map<std::string, std::string> holder;
    for (std::size_t i = 0; i < c.holders.size(); ++i)
      if (!c.holders[i].empty()) holder["s" + std::to_string(i + 1)] = c.holders[i];
    for (const DivisionPlan::Item& item : plan.items) holder[item.id] = item.staffId.text();
    std::set<std::string> graders;
    for (const auto& [student, grader] : holder) graders.insert(grader);
    EXPECT_LE(graders.size(), 2u) << c.name;
    EXPECT_EQ(holder.size(), c.holders.size()) << c.name << ": every student still divided";
  }
  // Not moderated, or not graded by student: all three share as before.
  ConfigFile arrangement;
  CourseInfo course = courseWith(std::vector<std::string>(9, ""), arrangement);
  course.fileAssignmentGroup({"Essays", {{AssignmentId("e"), "Essay", 10}}});
  arrangement.assignments.set("e", AssignmentGrading("e", Grading::byStudent));
  const DivisionPlan plain =
      planDivision(course, arrangement, {What::students, {"a", "b", "c"}, false, false});
  EXPECT_FALSE(plain.moderation);
  EXPECT_EQ(totals(plain), (std::vector<std::int64_t>{3, 3, 3}));
}

}  // namespace
}  // namespace gradeloom
