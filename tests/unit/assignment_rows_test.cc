/*
 * Checks the subtitle of an assignment and the tree of group and assignment rows against a small
 * course built by hand. Each test takes a fresh course and adds grading arrangements to its
 * configuration, so no test sees another's changes. A table of cases covers the subtitle alone,
 * and the last test covers the rows and their heading together.
 */
#include "app/views/rows/assignment_rows.h"

#include <gtest/gtest.h>

#include "tests/support/course_records.h"

namespace gradeloom {
namespace {

// Staff "s1" has a name and "s2" has an empty one; "s9", used below, has no record at all.
// Assignments are entered both in their group and by id, and none has an arrangement yet.
CourseInfo course() {
  CourseInfo c("Algebra");
  c.staffById.set("s1", testing::person("s1", "Dana", "TaEnrollment"));
  c.staffById.set("s2", testing::person("s2", "", "TaEnrollment"));
  AssignmentGroup homework{"Homework", {Assignment{"a1", "Heaps"}, Assignment{"a2", "Tries"}}};
  AssignmentGroup empty{"Empty", {}};
  for (const AssignmentGroup& g : {homework, empty}) {
    c.assignmentGroupsByName.set(g.name, g);
    for (const Assignment& a : g.assignments) c.assignmentsById.set(a.id, a);
  }
  return c;
}

// Without an arrangement "a1" gets no configuration entry. An empty subtitle option expects no
// subtitle at all, which differs from the text "Not specified". The name becomes part of the
// test's name, so it must be unique and made of letters and digits.
struct SubtitleCase {
  const char* name;
  std::optional<AssignmentGrading> arrangement;
  std::optional<std::string> subtitle;
};

class SubtitleTest : public ::testing::TestWithParam<SubtitleCase> {};

TEST_P(SubtitleTest, SaysHowTheAssignmentIsGraded) {
  CourseInfo c = course();
  if (GetParam().arrangement) c.configFile.assignments.set("a1", *GetParam().arrangement);
  EXPECT_EQ(arrangementSubtitle(c, "a1"), GetParam().subtitle);
}

// The grader counts only for single grading: "s1" adds " (Dana)" there but nothing under byGroup.
// No grader, an unknown one ("s9") and one with an empty name ("s2") all read " (unassigned)".
INSTANTIATE_TEST_SUITE_P(
    Cases, SubtitleTest,
    ::testing::Values(
        SubtitleCase{"NoArrangement", std::nullopt, std::nullopt},
        SubtitleCase{"Undefined", AssignmentGrading("a1", Grading::undefined), "Not specified"},
        SubtitleCase{"Autograded", AssignmentGrading("a1", Grading::autograded), "Autograded"},
        SubtitleCase{"ByGroupWithAGraderId", AssignmentGrading("a1", Grading::byGroup, "s1"),
                     label(Grading::byGroup)},
        SubtitleCase{"SingleWithGrader", AssignmentGrading("a1", Grading::single, "s1"),
                     std::string(label(Grading::single)) + " (Dana)"},
        SubtitleCase{"SingleWithoutGrader", AssignmentGrading("a1", Grading::single),
                     std::string(label(Grading::single)) + " (unassigned)"},
        SubtitleCase{"SingleFormerStaff", AssignmentGrading("a1", Grading::single, "s9"),
                     std::string(label(Grading::single)) + " (unassigned)"},
        SubtitleCase{"SingleNoUserRecord", AssignmentGrading("a1", Grading::single, "s2"),
                     std::string(label(Grading::single)) + " (unassigned)"}),
    [](const auto& info) { return std::string(info.param.name); });

// Homework was entered before Empty and comes first, so the rows are not sorted by name. The group
// without assignments still counts in the heading, hence 2, and a null course gives no rows and a
// count of 0.
TEST(AssignmentRows, GroupsAboveTheirAssignments) {
  CourseInfo c = course();
  c.configFile.assignments.set("a2", AssignmentGrading("a2", Grading::autograded));
  auto rows = assignmentRows(&c);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].key, "Homework");
  EXPECT_FALSE(rows[0].opens) << "a group row opens nothing";
  ASSERT_EQ(rows[0].children.size(), 2u);
  EXPECT_EQ(rows[0].children[0].text, "Heaps") << "no arrangement, no subtitle";
  EXPECT_EQ(rows[0].children[1].text, "Tries\nAutograded");
  EXPECT_TRUE(rows[0].children[1].opens);
  EXPECT_EQ(rows[0].children[1].subject, "a2");
  EXPECT_TRUE(rows[1].children.empty()) << "a group without assignments has no children";
  EXPECT_EQ(assignmentsHeading(&c), "Assignment Groups (2)");
  EXPECT_EQ(assignmentsHeading(nullptr), "Assignment Groups (0)");
  EXPECT_TRUE(assignmentRows(nullptr).empty());
}

}  // namespace
}  // namespace gradeloom
