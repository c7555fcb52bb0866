#include "app/views/rows/claim_rows.h"

#include <gtest/gtest.h>

#include "app/views/rows/name_search.h"
#include "tests/support/course_records.h"

namespace gradeloom {
namespace {

struct SearchCase {
  const char* name;
  const char* text;
  const char* query;
  bool matches;
};

class NameSearchTest : public ::testing::TestWithParam<SearchCase> {};

TEST_P(NameSearchTest, IgnoresCaseAndAccents) {
  EXPECT_EQ(nameMatches(GetParam().text, GetParam().query), GetParam().matches);
}

INSTANTIATE_TEST_SUITE_P(
    Names, NameSearchTest,
    ::testing::Values(SearchCase{"EmptyQuery", "Zoë Peña", "", true},
                      SearchCase{"Case", "Hannah Berg", "HANNAH", true},
                      SearchCase{"AccentInTheName", "Zoë Peña", "zoe pena", true},
                      SearchCase{"AccentInTheQuery", "Angstrom", "Ångström", true},
                      SearchCase{"Decomposed", "Zoe\u0308", "zoë", true},
                      SearchCase{"Inside", "Siobhán O'Brien", "o'br", true},
                      SearchCase{"NoMatch", "Liam Chen", "chan", false},
                      SearchCase{"SharpS", "Strauß", "STRAUSS", true}),
    [](const auto& info) { return std::string(info.param.name); });

using testing::person;

Group group(const std::string& id, const std::string& name, std::vector<UserId> members,
            std::int64_t count = -1) {
  Group g;
  g.id = GroupId(id);
  g.name = name;
  g.membersCount = count < 0 ? static_cast<std::int64_t>(members.size()) : count;
  g.members = std::move(members);
  return g;
}

// Four students (one without a user record, one named like markup), two staff, groups with a
// repeated name, an empty group, and claims by the signed-in user ("s1"), a colleague and a
// former staff member.
CourseInfo course() {
  CourseInfo c("Algebra");
  c.studentsById.set("u1", person("u1", "Ada Lovelace", "StudentEnrollment"));
  c.studentsById.set("u2", person("u2", "<b>&", "StudentEnrollment"));
  c.studentsById.set("u3", person("u3", "Bob", "StudentEnrollment"));
  c.studentsById.set("u4", person("u4", "", "StudentEnrollment"));
  c.staffById.set("s1", person("s1", "Me Myself", "TaEnrollment"));
  c.staffById.set("s2", person("s2", "Colleague", "TeacherEnrollment"));
  c.groupsById.set("g1", group("g1", "Team A", {"u1", "u3"}));
  c.groupsById.set("g2", group("g2", "Team A", {"u3", "s1"}));
  c.groupsById.set("g3", group("g3", "Empty", {}, 0));
  c.groupsById.set("g4", group("g4", "Solo", {"u3"}));
  c.configFile.students.set("u1", StudentGrading("u1", "s2"));
  c.configFile.students.set("u2", StudentGrading("u2"));
  c.configFile.students.set("u3", StudentGrading("u3", "s1"));
  c.configFile.groups.set("g1", GroupGrading("g1", "s1"));
  c.configFile.groups.set("g4", GroupGrading("g4", "s9"));
  return c;
}

const std::optional<UserId> kMe = "s1";

std::vector<std::string> keys(const std::vector<KeyedRow>& rows) {
  std::vector<std::string> out;
  out.reserve(rows.size());
  for (const KeyedRow& row : rows) out.push_back(row.key);
  return out;
}

const KeyedRow& row(const std::vector<KeyedRow>& rows, const std::string& key) {
  for (const KeyedRow& r : rows)
    if (r.key == key) return r;
  throw std::runtime_error("no row " + key);
}

TEST(StudentRows, ShowNamesClaimsGroupsAndGraders) {
  CourseInfo c = course();
  auto rows = studentRows(&c, StudentGroupFilter::all, kMe);
  ASSERT_EQ(keys(rows), (std::vector<std::string>{"u1", "u2", "u3", "u4"}));

  const KeyedRow& ada = row(rows, "u1");
  EXPECT_EQ(ada.text, "Ada Lovelace");
  EXPECT_EQ(ada.claimText, "claimed");
  EXPECT_EQ(ada.claimTone, RowTone::claimed);
  EXPECT_EQ(ada.claimName(), "Claimed by Colleague — press to take over");
  EXPECT_EQ(keys(ada.children), (std::vector<std::string>{"u1_groups", "u1_grader"}));
  EXPECT_EQ(ada.children[0].text, "groups: Team A");
  EXPECT_EQ(ada.children[1].text, "graded by: Colleague");
  EXPECT_EQ(ada.children[1].releaseName(), "Release Ada Lovelace");
  EXPECT_EQ(ada.children[1].subject, "u1");

  // A claim without a grader reads exactly like no claim; the name is text, not markup.
  const KeyedRow& odd = row(rows, "u2");
  EXPECT_EQ(odd.text, "<b>&");
  EXPECT_EQ(odd.claimText, "claim");
  EXPECT_EQ(odd.claimTone, RowTone::unclaimed);
  EXPECT_EQ(odd.claimName(), "Claim <b>&");
  EXPECT_TRUE(odd.children.empty()) << "no group, no grader";

  // Three groups in the groups' order, one space apart, repeated names and all.
  EXPECT_EQ(row(rows, "u3").children[0].text, "groups: Team A Team A Solo");
  // The user's own claim is told apart.
  EXPECT_EQ(row(rows, "u3").claimTone, RowTone::claimedByMe);
  EXPECT_EQ(row(rows, "u3").claimName(), "Claimed by you");
  // No user record: listed by id, still claimable.
  EXPECT_EQ(row(rows, "u4").text, "u4");
  EXPECT_EQ(row(rows, "u4").claimName(), "Claim u4");
}

// Only students who share a name show their logins (else their SIS ids, else their ids), in
// the row and in what a claim or a release says.
TEST(StudentRows, StudentsOfOneNameAreToldApartByTheirLogins) {
  CourseInfo c = course();
  auto named = [](const std::string& id, const std::string& name, const std::string& login,
                  const std::string& sis) {
    Enrollment e = person(id, name, "StudentEnrollment");
    e.user->loginId = login;
    e.user->sisUserId = sis;
    return e;
  };
  c.studentsById.set("u5", named("u5", "Dương Berg", "dberg", "S5"));
  c.studentsById.set("u6", named("u6", "Dương Berg", "", "S6"));
  c.studentsById.set("u7", named("u7", "Dương Berg", "", ""));
  c.studentsById.set("u8", named("u8", "Ada Lovelace Jr", "alj", "S8"));
  auto rows = studentRows(&c, StudentGroupFilter::all, kMe);
  EXPECT_EQ(row(rows, "u5").text, "Dương Berg (dberg)");
  EXPECT_EQ(row(rows, "u6").text, "Dương Berg (S6)");
  EXPECT_EQ(row(rows, "u7").text, "Dương Berg (u7)");
  EXPECT_EQ(row(rows, "u5").claimName(), "Claim Dương Berg (dberg)");
  EXPECT_EQ(row(rows, "u8").text, "Ada Lovelace Jr") << "a name of its own stays as it is";
  EXPECT_EQ(row(rows, "u1").text, "Ada Lovelace");
}

struct OrderCase {
  const char* name;
  StudentOrder order;
  std::vector<std::string> students;
};

class StudentOrderTest : public ::testing::TestWithParam<OrderCase> {};

// Ada (Colleague's), Carla (nobody's), Bob (mine), u4 (nobody's); Bob and u4 in the first
// section, Carla in the second, Ada in none.
TEST_P(StudentOrderTest, OrdersTheRowsAndKeepsTiesAsListed) {
  CourseInfo c = course();
  c.studentsById.set("u2", person("u2", "Carla", "StudentEnrollment"));
  Section first{SectionId("10"), "Lab 1", {UserId("u3"), UserId("s1"), UserId("u4")}};
  Section second{SectionId("11"), "Lab 2", {UserId("u2"), UserId("u3")}};
  c.sectionsById.set("10", first);
  c.sectionsById.set("11", second);
  auto rows = studentRows(&c, StudentGroupFilter::all, kMe);
  orderStudentRows(rows, GetParam().order, c);
  EXPECT_EQ(keys(rows), GetParam().students);
}

INSTANTIATE_TEST_SUITE_P(
    Orders, StudentOrderTest,
    ::testing::Values(
        OrderCase{"AsListed", StudentOrder::listed, {"u1", "u2", "u3", "u4"}},
        OrderCase{"ByName", StudentOrder::name, {"u1", "u3", "u2", "u4"}},
        OrderCase{"ByGraderUnclaimedLast", StudentOrder::grader, {"u1", "u3", "u2", "u4"}},
        OrderCase{"BySectionNoneLast", StudentOrder::section, {"u3", "u4", "u2", "u1"}}),
    [](const auto& info) { return std::string(info.param.name); });

struct FilterCase {
  const char* name;
  StudentGroupFilter filter;
  std::optional<UserId> me;
  std::vector<std::string> students;
  std::vector<std::string> groups;
};

class FilterTest : public ::testing::TestWithParam<FilterCase> {};

TEST_P(FilterTest, KeepsTheRowsItShouldAndTheHeadingsCountAll) {
  const FilterCase& f = GetParam();
  CourseInfo c = course();
  EXPECT_EQ(keys(studentRows(&c, f.filter, f.me)), f.students);
  EXPECT_EQ(keys(groupRows(&c, f.filter, f.me)), f.groups);
  EXPECT_EQ(studentsHeading(&c), "Students (4)");
  EXPECT_EQ(groupsHeading(&c), "Student Groups (4)") << "the empty group is counted";
}

INSTANTIATE_TEST_SUITE_P(
    Filters, FilterTest,
    ::testing::Values(
        FilterCase{"All",
                   StudentGroupFilter::all,
                   kMe,
                   {"u1", "u2", "u3", "u4"},
                   {"Team A", "Team A #g2", "Solo"}},
        FilterCase{"Unclaimed", StudentGroupFilter::unclaimed, kMe, {"u2", "u4"}, {"Team A #g2"}},
        FilterCase{"Mine", StudentGroupFilter::mine, kMe, {"u3"}, {"Team A"}},
        FilterCase{"MineSignedOut", StudentGroupFilter::mine, std::nullopt, {}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(GroupRows, ShowTheBlockTheMembersAndTheGrader) {
  CourseInfo c = course();
  auto rows = groupRows(&c, StudentGroupFilter::all, kMe);
  const KeyedRow& teamA = row(rows, "Team A");
  EXPECT_EQ(teamA.text, "Team A (2 members)\ngraded by: Me Myself");
  EXPECT_EQ(teamA.releaseName(), "Release Team A");
  EXPECT_EQ(teamA.subject, "g1");
  EXPECT_EQ(keys(teamA.children), (std::vector<std::string>{"u1", "u3"}));
  EXPECT_EQ(teamA.children[0].text, "Ada Lovelace");

  // The second "Team A": its own key, one line, and a staff member listed by id.
  const KeyedRow& second = row(rows, "Team A #g2");
  EXPECT_EQ(second.text, "Team A (2 members)");
  EXPECT_EQ(second.claimText, "claim");
  EXPECT_TRUE(second.releaseName().empty());
  EXPECT_EQ(second.children[1].text, "s1");

  // No singular form; a grader who left the staff is still named.
  EXPECT_EQ(row(rows, "Solo").text,
            "Solo (1 member)\ngraded by: user s9 (not on the course staff)");
}

TEST(GroupRows, TheDuplicateKeyDoesNotMoveWhenTheFirstIsFilteredOut) {
  CourseInfo c = course();
  // Under "Unclaimed" the first "Team A" (claimed) is gone; the second keeps its own key,
  // so that its expansion is its own.
  EXPECT_EQ(keys(groupRows(&c, StudentGroupFilter::unclaimed, kMe)),
            (std::vector<std::string>{"Team A #g2"}));
}

TEST(ClaimRows, ACourseThatIsNotThereHasNoRows) {
  EXPECT_TRUE(studentRows(nullptr, StudentGroupFilter::all, kMe).empty());
  EXPECT_TRUE(groupRows(nullptr, StudentGroupFilter::all, kMe).empty());
  EXPECT_EQ(studentsHeading(nullptr), "Students (0)");
  EXPECT_EQ(groupsHeading(nullptr), "Student Groups (0)");
}

}  // namespace
}  // namespace gradeloom
