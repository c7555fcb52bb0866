// Canvas ids of different kinds cannot stand for each other in a call to the state object, a
// lookup or a row builder, nor for plain text; they read, print, hash and store as their text.
#include "app/state/canvas_api/ids.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <type_traits>
#include <unordered_set>

#include "app/state/canvas_api/canvas_client.h"
#include "app/state/canvas_api/grading_page.h"
#include "app/state/server_info.h"
#include "app/views/rows/claim_rows.h"
#include "app/views/rows/staff_rows.h"

namespace gradeloom {
namespace {

// Whether each call compiles with these argument types, in the order the operation names them.
template <typename Assignment, typename Course>
concept SetsGrading = requires(ServerInfoNotifier& state, Assignment a, Course c) {
  state.setGrading(a, c, AssignmentGrading{});
};
template <typename Course, typename Student>
concept SetsStudentGrading = requires(ServerInfoNotifier& state, Course c, Student s) {
  state.setStudentGrading(c, StudentGrading{}, s);
};
template <typename Course, typename Group>
concept SetsGroupGrading = requires(ServerInfoNotifier& state, Course c, Group g) {
  state.setGroupGrading(c, GroupGrading{}, g);
};
template <typename Course>
concept NamesACourse = requires(ServerInfoNotifier& state, Course c) {
  state.courseInfo(c);
  state.populateCourse(c);
  state.getUngraded(c);
  state.getConfigFile(c);
  state.syncStatus(c);
  state.setFavorite(c);
};

static_assert(SetsGrading<AssignmentId, CourseId>);
static_assert(!SetsGrading<CourseId, AssignmentId>, "assignment and course swapped");
static_assert(!SetsGrading<UserId, CourseId>, "a user id for an assignment id");
static_assert(!SetsGrading<std::string, CourseId>, "text of no stated kind");

static_assert(SetsStudentGrading<CourseId, UserId>);
static_assert(!SetsStudentGrading<UserId, CourseId>, "course and student swapped");
static_assert(!SetsStudentGrading<CourseId, GroupId>, "a group id for a student id");
static_assert(!SetsStudentGrading<CourseId, std::string>, "text of no stated kind");

static_assert(SetsGroupGrading<CourseId, GroupId>);
static_assert(!SetsGroupGrading<GroupId, CourseId>, "course and group swapped");
static_assert(!SetsGroupGrading<CourseId, UserId>, "a user id for a group id");

static_assert(NamesACourse<CourseId>);
static_assert(!NamesACourse<UserId>);
static_assert(!NamesACourse<AssignmentId>);
static_assert(!NamesACourse<std::string>);

// A batch is entries, each with its own key; no text key beside them.
template <typename Course, typename Changes>
concept AppliesBatch = requires(ServerInfoNotifier& state, Course c, Changes changes) {
  state.applyBatch(c, changes);
};
static_assert(AppliesBatch<CourseId, std::vector<ConfigEntry>>);
static_assert(!AppliesBatch<UserId, std::vector<ConfigEntry>>, "a user id for the course");
static_assert(!AppliesBatch<CourseId, std::vector<std::pair<std::string, ConfigEntry>>>,
              "a text key beside an entry that knows its own");

// The course's lookups take the id of the kind their map holds.
template <auto lookup, typename Id>
concept findsBy = std::is_invocable_v<decltype(lookup), const CourseInfo&, Id>;

static_assert(findsBy<&CourseInfo::student, UserId> && findsBy<&CourseInfo::ta, UserId>);
static_assert(!findsBy<&CourseInfo::student, GroupId>, "a group id for a student");
static_assert(!findsBy<&CourseInfo::student, std::string>, "text of no stated kind");
static_assert(!findsBy<&CourseInfo::ta, CourseId>);
static_assert(findsBy<&CourseInfo::ungraded, UserId>);
static_assert(!findsBy<&CourseInfo::ungraded, GroupId>);
static_assert(findsBy<&CourseInfo::group, GroupId>);
static_assert(!findsBy<&CourseInfo::group, UserId>, "a user id for a group");
static_assert(findsBy<&CourseInfo::assignment, AssignmentId>);
static_assert(!findsBy<&CourseInfo::assignment, CourseId>, "a course id for an assignment");
static_assert(findsBy<&CourseInfo::section, SectionId>);
static_assert(!findsBy<&CourseInfo::section, UserId>);

// The grading page's address and a course's API path.
template <typename Course, typename Assignment, typename Student>
concept BuildsGradingPage = requires(Course c, Assignment a, Student s) {
  speedGraderUri(std::string(), c, a, s);
};
static_assert(BuildsGradingPage<CourseId, AssignmentId, UserId>);
static_assert(!BuildsGradingPage<AssignmentId, CourseId, UserId>, "course and assignment swapped");
static_assert(!BuildsGradingPage<CourseId, AssignmentId, GroupId>, "a group id for the student");
static_assert(!BuildsGradingPage<std::string, std::string, std::string>, "texts in a row");
template <typename Course>
concept NamesACoursePath = requires(Course c) {
  coursePath(c, "/files");
};
static_assert(NamesACoursePath<CourseId>);
static_assert(!NamesACoursePath<UserId>);
static_assert(!NamesACoursePath<std::string>);

// An id gives its text only when asked (`text()`): it does not pass for a text by itself, and
// a text does not pass for an id.
static_assert(!std::is_convertible_v<UserId, std::string>);
static_assert(!std::is_convertible_v<const CourseId&, const std::string&>);
static_assert(!std::is_convertible_v<std::string, UserId>);
static_assert(std::is_convertible_v<const char*, UserId>, "a literal in the code names any kind");

// The course's and the shared file's maps are keyed by the id of their kind.
template <auto member, typename Key>
concept keyedBy = requires(const CourseInfo& course, Key key) {
  (course.*member).find(key);
}
|| requires(const ConfigFile& file, Key key) { (file.*member).find(key); };
static_assert(keyedBy<&CourseInfo::studentsById, UserId>);
static_assert(!keyedBy<&CourseInfo::studentsById, GroupId>, "a group id for a student");
static_assert(!keyedBy<&CourseInfo::studentsById, std::string>, "text of no stated kind");
static_assert(keyedBy<&CourseInfo::groupsById, GroupId>);
static_assert(!keyedBy<&CourseInfo::groupsById, UserId>);
static_assert(keyedBy<&CourseInfo::assignmentsById, AssignmentId>);
static_assert(!keyedBy<&CourseInfo::assignmentsById, CourseId>);
static_assert(keyedBy<&CourseInfo::sectionsById, SectionId>);
static_assert(!keyedBy<&CourseInfo::sectionsById, std::string>);
static_assert(keyedBy<&CourseInfo::ungradedByGrader, UserId>);
static_assert(!keyedBy<&CourseInfo::ungradedByGrader, AssignmentId>, "an assignment for a grader");
static_assert(keyedBy<&ConfigFile::students, UserId>);
static_assert(!keyedBy<&ConfigFile::students, GroupId>, "a group's claim under a student");
static_assert(keyedBy<&ConfigFile::groups, GroupId>);
static_assert(!keyedBy<&ConfigFile::groups, UserId>);
static_assert(keyedBy<&ConfigFile::assignments, AssignmentId>);
static_assert(!keyedBy<&ConfigFile::assignments, std::string>);

// The rows of the panels take the signed-in user and the staff member by user id.
template <typename Me>
concept ShowsRowsFor = requires(const CourseInfo* course, Me me) {
  studentRows(course, StudentGroupFilter::all, me);
  groupRows(course, StudentGroupFilter::all, me);
  staffRows(course, me, DateTime());
};
static_assert(ShowsRowsFor<std::optional<UserId>>);
static_assert(!ShowsRowsFor<std::optional<std::string>>, "text of no stated kind");
static_assert(!ShowsRowsFor<std::optional<GroupId>>);
template <typename Staff>
concept ListsTheQueueOf = requires(const CourseInfo& course, Staff staff) {
  queueRows(course, staff);
  claimedItems(course, course.configFile, staff);
};
static_assert(ListsTheQueueOf<UserId>);
static_assert(!ListsTheQueueOf<CourseId>, "a course id for the staff member");
static_assert(!ListsTheQueueOf<std::string>);

// Zero cost: an id is its text.
static_assert(sizeof(UserId) == sizeof(std::string));

TEST(Ids, ReadPrintHashAndStoreAsTheirText) {
  const UserId id(std::string("2411"));
  EXPECT_EQ(id.text(), "2411");
  EXPECT_EQ(id, UserId("2411"));
  EXPECT_NE(id, UserId("2412"));
  EXPECT_LT(UserId("100"), UserId("99")) << "ordered as text, as Canvas's ids are kept";

  std::ostringstream printed;
  printed << id;
  EXPECT_EQ(printed.str(), "2411");
  EXPECT_EQ("user " + id, "user 2411");

  std::unordered_set<UserId> seen{id, UserId("2411"), UserId("7")};
  EXPECT_EQ(seen.size(), 2u);

  Json stored = GroupId("77");
  EXPECT_EQ(stored, Json("77"));
  EXPECT_EQ(stored.get<GroupId>(), GroupId("77"));
  EXPECT_EQ(Json(77).get<GroupId>(), GroupId("77")) << "Canvas's integers read as their digits";
}

}  // namespace
}  // namespace gradeloom
