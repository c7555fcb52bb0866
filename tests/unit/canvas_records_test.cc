/*
 * Parses short JSON texts into course, enrollment, user, assignment and submission records and
 * checks what the readers make of numeric, null and absent members. Two free functions get tables
 * of their own: needsGrading judges the parsed JSON rather than a Submission, and anonymousIdOf
 * works on a page address. Input that must be refused is gathered in one parameterized suite,
 * where a case carries its read as a callable and a shared body expects FormatError. The tests
 * share no state, so cases can be added or removed independently.
 */
#include <gtest/gtest.h>

#include "app/platform/errors.h"
#include "app/state/canvas_api/assignment.h"
#include "app/state/canvas_api/course.h"
#include "app/state/canvas_api/enrollment.h"
#include "app/state/canvas_api/group.h"
#include "app/state/canvas_api/submission.h"
#include "app/state/canvas_api/user.h"

namespace gradeloom {
namespace {

TEST(CourseRecord, ReadsNamesIdsAndRoles) {
  Course noName = Course::fromJson(parseJson(R"({"id":42})"));
  EXPECT_EQ(noName.id, "42");
  EXPECT_EQ(noName.name, "<unknown>");
  EXPECT_TRUE(noName.enrollments.empty());
  // With no enrollments there is nothing to match, so a course read without that member grants no
  // role.
  EXPECT_FALSE(noName.hasRole({"TeacherEnrollment", "TaEnrollment"}));
  EXPECT_EQ(Course::fromJson(parseJson(R"({"id":1,"name":null})")).name, "<unknown>");

  Course ta = Course::fromJson(parseJson(
      R"({"id":7,"name":"C","enrollments":[{"role":"StudentEnrollment"},{"role":"TaEnrollment"}]})"));
  // One enrollment holding one of the listed roles is enough: the student role comes first and
  // nobody here is a teacher, yet the answer is true. The comparison is exact, so the lower-case
  // spelling below fails.
  EXPECT_TRUE(ta.hasRole({"TeacherEnrollment", "TaEnrollment"}));
  EXPECT_FALSE(ta.hasRole({"taenrollment"}));
}

TEST(CourseRecord, SavedFormRoundTripsWithTextIds) {
  Course course = Course::fromJson(parseJson(R"({"id":42,"name":"Algebra","extra":true})"));
  Json saved = course.toJson();
  // Comparing the text pins three things at once: the member order, the numeric id 42 saved as
  // "42", and the unknown "extra" being dropped.
  EXPECT_EQ(compactJson(saved), R"({"id":"42","name":"Algebra"})");
  EXPECT_EQ(Course::fromJson(saved), course);
}

TEST(EnrollmentRecord, MissingAndNullMembersReadAsNull) {
  Enrollment e =
      Enrollment::fromJson(parseJson(R"({"user_id":5,"sis_user_id":null,"type":"TaEnrollment"})"));
  EXPECT_EQ(e.userId, "5");
  // The text "null" stands for a null member and for an absent one, so a caller cannot tell the
  // two apart. The nested user is a real optional and stays empty instead.
  EXPECT_EQ(e.sisUserId, "null");
  EXPECT_EQ(e.courseId, "null");
  EXPECT_FALSE(e.user.has_value());
}

TEST(UserRecord, ReadsDefaultsAndGroupIds) {
  User u = User::fromJson(parseJson(R"({"id":3,"name":"Ann","group_ids":[7,9]})"));
  // Defaults differ within one record: an absent email is empty text, while an absent login id is
  // the text "null".
  EXPECT_EQ(u.email, "");
  EXPECT_EQ(u.groupIds, (std::vector<GroupId>{"7", "9"}));
  EXPECT_EQ(u.loginId, "null");
}

TEST(AssignmentRecord, PointsDefaultToZeroAndAcceptIntegers) {
  // Null and absent points both read as 0.0, so a zero does not reveal whether Canvas sent a
  // value.
  EXPECT_EQ(Assignment::fromJson(parseJson(R"({"id":1,"name":"A","points_possible":null})"))
                .pointsPossible,
            0.0);
  EXPECT_EQ(Assignment::fromJson(parseJson(R"({"id":1,"name":"A"})")).pointsPossible, 0.0);
  EXPECT_EQ(
      Assignment::fromJson(parseJson(R"({"id":1,"name":"A","points_possible":10})")).pointsPossible,
      10.0);
  EXPECT_EQ(Assignment::fromJson(parseJson(R"({"id":1,"name":"A","points_possible":7.5})"))
                .pointsPossible,
            7.5);
}

TEST(SubmissionRecord, ReadsOptionalMembers) {
  Submission s = Submission::fromJson(parseJson(R"({"id":1,"assignment_id":9,"user_id":3,
      "grade":null,"grader_id":null,"workflow_state":"submitted",
      "submitted_at":"2024-03-01T17:05:00Z","graded_at":null,"group":{"id":77}})"));
  EXPECT_EQ(s.id, "1");
  EXPECT_EQ(s.assignmentId, "9");
  EXPECT_EQ(s.userId, "3");
  EXPECT_EQ(s.submittedAt, *DateTime::parseIso8601("2024-03-01T17:05:00Z"));
  // The group id comes from the nested "group" object, whereas the assignment and user ids above
  // are flat members. Those flat ids bring no names with them, so both names stay empty.
  EXPECT_EQ(s.groupId, std::optional<GroupId>("77"));
  EXPECT_FALSE(s.assignmentName.has_value());
  EXPECT_FALSE(s.userName.has_value());

  Submission sent = Submission::fromJson(parseJson(R"({"id":1,"workflow_state":"submitted",
      "submitted_at":"2024-03-01T17:05:00Z","user":{"id":3,"name":"Ada"},
      "assignment":{"id":9,"name":"Heaps"}})"));
  EXPECT_EQ(sent.userName, std::optional<std::string>("Ada"));
  EXPECT_EQ(sent.assignmentName, std::optional<std::string>("Heaps"));

  // A null id inside "group" gives an empty optional here, not the text "null" that an enrollment
  // would hold. The empty "graded_at" must not fail the read either.
  Submission bare = Submission::fromJson(parseJson(
      R"({"id":1,"workflow_state":"submitted","submitted_at":"2024-03-01T17:05:00Z","group":{"id":null},"graded_at":""})"));
  EXPECT_FALSE(bare.groupId.has_value()) << "a student in no group is not in a group \"null\"";
  EXPECT_FALSE(Submission::fromJson(
                   parseJson(R"({"workflow_state":"s","submitted_at":"2024-03-01T17:05:00Z"})"))
                   .groupId);
}

// Canvas's own rule of what needs a grade, case by case as its count takes them.
TEST(SubmissionRecord, NeedsGradingAsCanvasCountsIt) {
  struct Case {
    const char* name;
    // Spliced into a larger object after a comma, so it must be a non-empty list of members
    // without the outer braces.
    const char* members;  // beside "id" and "submitted_at"
    bool waiting;
  };
  // Excused wins over the rest: a null score would otherwise mean waiting. A null
  // "submission_type" or the state "unsubmitted" also means there is nothing to grade. A score
  // does not settle it when the state is "pending_review" or the grade belongs to an earlier
  // attempt. Where "score" is absent, "grade" decides: "A" is done, null is waiting.
  const std::vector<Case> cases = {
      {"submitted, no grade", R"("workflow_state":"submitted","score":null)", true},
      {"quiz answers waiting for a person", R"("workflow_state":"pending_review","score":3)", true},
      {"graded with a score", R"("workflow_state":"graded","score":8,"grade":"8")", false},
      {"graded, the grade removed", R"("workflow_state":"graded","score":null,"grade":null)", true},
      {"submitted again after its grade",
       R"("workflow_state":"submitted","score":8,"grade_matches_current_submission":false)", true},
      {"graded, a grade of an earlier attempt",
       R"("workflow_state":"graded","score":8,"grade_matches_current_submission":false)", true},
      {"excused", R"("workflow_state":"graded","score":null,"excused":true)", false},
      {"excused, then submitted again",
       R"("workflow_state":"submitted","score":null,"excused":true)", false},
      {"nothing submitted", R"("workflow_state":"submitted","submission_type":null)", false},
      {"unsubmitted", R"("workflow_state":"unsubmitted","score":null)", false},
      {"an older server without a score: the grade tells",
       R"("workflow_state":"graded","grade":"A")", false},
      {"an older server, submitted", R"("workflow_state":"submitted","grade":null)", true},
  };
  for (const Case& c : cases) {
    const Json record = parseJson(std::string(R"({"id":1,"submitted_at":"2024-03-01T17:05:00Z",)") +
                                  c.members + "}");
    EXPECT_EQ(needsGrading(record), c.waiting) << c.name;
  }
}

TEST(SubmissionRecord, KeepsTheAnonymousIdOfItsGradingPage) {
  // The parameter may stand anywhere in the query, and its value ends at "&" or "#". Its name must
  // match whole, so "not_anonymous_id" does not count. An empty value gives no id, and neither
  // does one with percent escapes: decoded, the last case would read "a&student_id=9", which is
  // two parameters rather than one id.
  const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
      {"https://h.edu/courses/1/gradebook/speed_grader?assignment_id=5&anonymous_id=aB3xZ",
       "aB3xZ"},
      {"https://h.edu/courses/1/gradebook/speed_grader?anonymous_id=aB3xZ&assignment_id=5",
       "aB3xZ"},
      {"https://h.edu/courses/1/gradebook/speed_grader?anonymous_id=aB3xZ#top", "aB3xZ"},
      {"https://h.edu/courses/1/assignments/5/submissions/9", std::nullopt},
      {"https://h.edu/x?not_anonymous_id=aB3xZ", std::nullopt},
      {"https://h.edu/x?anonymous_id=", std::nullopt},
      {"https://h.edu/x?anonymous_id=a%26student_id%3D9", std::nullopt},
  };
  for (const auto& [url, id] : cases) EXPECT_EQ(anonymousIdOf(url), id) << url;
  Submission s = Submission::fromJson(parseJson(R"({"id":1,"workflow_state":"submitted",
      "submitted_at":"2024-03-01T17:05:00Z",
      "html_url":"https://h.edu/courses/1/gradebook/speed_grader?assignment_id=5&anonymous_id=Qx7"})"));
  EXPECT_EQ(s.anonymousId, std::optional<std::string>("Qx7"));
}

TEST(AssignmentRecord, ReadsHowCanvasGradesIt) {
  const Assignment plain = Assignment::fromJson(parseJson(R"({"id":5,"name":"Essay"})"));
  EXPECT_FALSE(plain.anonymizeStudents);
  EXPECT_FALSE(plain.moderatedGrading);
  // An absent count stays empty instead of becoming 0, which keeps "not told" apart from "nothing
  // left to grade".
  EXPECT_FALSE(plain.needsGradingCount);
  const Assignment moderated = Assignment::fromJson(parseJson(
      R"({"id":5,"name":"Essay","anonymize_students":true,"moderated_grading":true,
          "grader_count":2,"final_grader_id":2411,"grade_group_students_individually":true,
          "needs_grading_count":7})"));
  EXPECT_TRUE(moderated.anonymizeStudents);
  EXPECT_TRUE(moderated.moderatedGrading);
  EXPECT_EQ(moderated.graderCount, 2);
  EXPECT_EQ(moderated.finalGraderId, std::optional<UserId>("2411"));
  EXPECT_TRUE(moderated.gradeGroupStudentsIndividually);
  EXPECT_EQ(moderated.needsGradingCount, std::optional<long long>(7));
}

// Every case here must fail the read with a format failure.
struct BadRecord {
  // Becomes the test's name below, so two texts must differ in more than their punctuation.
  const char* what;
  // Deferred as a callable so that the exception is thrown inside EXPECT_THROW and not while the
  // table of cases is being built.
  std::function<void()> read;
};

class BadRecordTest : public ::testing::TestWithParam<BadRecord> {};

TEST_P(BadRecordTest, FailsWithAFormatError) { EXPECT_THROW(GetParam().read(), FormatError); }

// A macro because the record is a type and the text must end up inside a lambda without captures.
// Commas within the raw string do not split the arguments, since a literal is a single token.
#define READ(Record, text) [] { Record::fromJson(parseJson(text)); }
// Close neighbours of accepted input mark the limits: points of 10 are read but "10" is refused,
// an absent "assignment" is fine but a null one is not, and a null group id is allowed but an
// array is not. Counts are not rounded, so 2.5 fails.
INSTANTIATE_TEST_SUITE_P(
    Records, BadRecordTest,
    ::testing::Values(
        BadRecord{"user without name", READ(User, R"({"id":1})")},
        BadRecord{"user with numeric name", READ(User, R"({"id":1,"name":5})")},
        BadRecord{"user email not text", READ(User, R"({"name":"a","email":3})")},
        BadRecord{"group count not integer",
                  READ(Group, R"({"name":"g","id":1,"members_count":2.5})")},
        BadRecord{"group count missing", READ(Group, R"({"name":"g","id":1})")},
        BadRecord{"assignment points text",
                  READ(Assignment, R"({"id":1,"name":"a","points_possible":"10"})")},
        BadRecord{"assignment group without array", READ(AssignmentGroup, R"({"name":"g"})")},
        BadRecord{"assignment element not object",
                  READ(AssignmentGroup, R"({"name":"g","assignments":[1]})")},
        BadRecord{"course enrollment not object", READ(Course, R"({"id":1,"enrollments":["x"]})")},
        BadRecord{"course name not text", READ(Course, R"({"id":1,"name":4})")},
        BadRecord{"submission without submitted_at", READ(Submission, R"({"workflow_state":"s"})")},
        BadRecord{"submission bad submitted_at",
                  READ(Submission, R"({"workflow_state":"s","submitted_at":"x"})")},
        BadRecord{"submission user not object",
                  READ(Submission,
                       R"({"workflow_state":"s","submitted_at":"2024-03-01T17:05:00Z","user":1})")},
        BadRecord{
            "submission assignment null",
            READ(
                Submission,
                R"({"workflow_state":"s","submitted_at":"2024-03-01T17:05:00Z","assignment":null})")},
        // Members no screen keeps are still checked.
        BadRecord{
            "submission grade an object",
            READ(Submission,
                 R"({"workflow_state":"s","submitted_at":"2024-03-01T17:05:00Z","grade":{}})")},
        BadRecord{"submission body a number",
                  READ(Submission,
                       R"({"workflow_state":"s","submitted_at":"2024-03-01T17:05:00Z","body":5})")},
        BadRecord{"submission without workflow_state",
                  READ(Submission, R"({"submitted_at":"2024-03-01T17:05:00Z"})")},
        BadRecord{"enrollment user not object", READ(Enrollment, R"({"user":"x"})")},
        BadRecord{"course id an array", READ(Course, R"({"id":[[[1]]],"name":"c"})")},
        BadRecord{"group id an object",
                  READ(Group, R"({"name":"g","id":{"a":1},"members_count":1})")},
        BadRecord{
            "submission group id an array",
            READ(
                Submission,
                R"({"workflow_state":"s","submitted_at":"2024-03-01T17:05:00Z","group":{"id":[1]}})")}),
    [](const auto& info) {
      std::string name = info.param.what;
      // GoogleTest allows letters, digits and underscores in these names: "user without name"
      // becomes "user_without_name". The cast matters because isalnum is undefined for negative
      // char values.
      for (char& c : name)
        if (!isalnum(static_cast<unsigned char>(c))) c = '_';
      return name;
    });
#undef READ

}  // namespace
}  // namespace gradeloom
