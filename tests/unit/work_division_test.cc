#include "app/state/work_division.h"

#include <gtest/gtest.h>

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
    course.studentsById.set(id,
                            person(id, "Student " + std::to_string(i + 1), "StudentEnrollment"));
    if (!holders[i].empty())
      arrangement.students.set(id, StudentGrading(UserId(id), UserId(holders[i])));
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
  std::vector<std::string> staff;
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
      EXPECT_EQ(arrangement.students.find(item.id), nullptr) << item.id;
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

TEST(WorkDivision, EachStaffMemberGetsOneRunOfTheListUnlessMixed) {
  ConfigFile arrangement;
  CourseInfo course = courseWith(std::vector<std::string>(7, ""), arrangement);
  DivisionPlan blocks =
      planDivision(course, arrangement, {What::students, {"a", "b"}, false, false});
  std::vector<std::string> owners;
  for (const auto& item : blocks.items) owners.push_back(item.staffId);
  EXPECT_EQ(owners, (std::vector<std::string>{"a", "a", "a", "a", "b", "b", "b"}));
  DivisionPlan mixed = planDivision(course, arrangement, {What::students, {"a", "b"}, false, true});
  owners.clear();
  for (const auto& item : mixed.items) owners.push_back(item.staffId);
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

}  // namespace
}  // namespace gradeloom
