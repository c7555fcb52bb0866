#include <gio/gio.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <sstream>

#include "app/platform/errors.h"
#include "app/platform/gobject_ptr.h"
#include "app/platform/platform_services.h"
#include "app/state/account/account_folder.h"
#include "app/state/canvas_api/canvas_errors.h"
#include "app/state/course/course_cache.h"
#include "tests/support/id_texts.h"
#include "tests/support/test_environment.h"

namespace gradeloom {
namespace {

using canvas_sim::Fault;
using canvas_sim::Json;
using testing::await;
using testing::runUntil;

Json teachingCourse(Json id, const char* role = "TaEnrollment") {
  return Json{{"id", id},
              {"name", "Course " + id.dump()},
              {"enrollments", Json::array({{{"role", role}}})}};
}

class GetCoursesTest : public testing::ConnectedFixture {};

TEST_F(GetCoursesTest, KeepsTeachingCoursesInReverseTextOrderAndSavesThem) {
  sim().data()["courses"] = Json::array(
      {teachingCourse(100), teachingCourse(12, "TeacherEnrollment"), teachingCourse(9),
       teachingCourse(5, "StudentEnrollment"), Json{{"id", 6}, {"name", "No enrollments"}},
       Json{{"id", 7},
            {"name", "Both"},
            {"enrollments",
             Json::array({{{"role", "StudentEnrollment"}}, {{"role", "TaEnrollment"}}})}}});
  auto courses = await(state().getCourses());
  EXPECT_EQ(courseIds(), (std::vector<std::string>{"9", "7", "12", "100"}));
  EXPECT_EQ(courses.size(), 4u);
  EXPECT_EQ(notifications(), 2);
  EXPECT_EQ(state().courseInfos.keys(), (std::vector<std::string>{"9", "7", "12", "100"}));
  std::string expected =
      R"({"courses":[{"id":"9","name":"Course 9"},{"id":"7","name":"Both"},)"
      R"({"id":"12","name":"Course 12"},{"id":"100","name":"Course 100"}],"favorites":[]})";
  EXPECT_TRUE(testing::runUntil([&] { return readSupportFile("preferences.json") == expected; }));
}

// Each course the user teaches carries what waits for them there, as Canvas counts it: per
// assignment the students whose work waits; a TA limited to a section counts only its students.
// A fresh count is one request and changes the numbers, not the list.
TEST_F(GetCoursesTest, EachTeachingCourseCarriesTheUsersOwnCount) {
  await(state().getCourses());
  auto countOf = [&](const std::string& id) -> std::optional<std::int64_t> {
    for (const Course& course : state().courses())
      if (course.id.text() == id) return course.needsGrading;
    return std::nullopt;
  };
  // Eight students, each waiting on the homework and on the team project.
  EXPECT_EQ(countOf("118"), 16);
  EXPECT_EQ(countOf("204"), std::nullopt) << "Canvas has no enrollment of theirs there";

  // Ravi Menon, limited to Section 2: its four students only.
  sim().data()["other_users"]["ravi-token"] =
      Json{{"id", 2412}, {"name", "Ravi Menon"}, {"login_id", "rmenon"}};
  state().token = "ravi-token";
  const std::size_t before = sim().requestsTo("/api/v1/courses").size();
  const std::vector<Course> listed = state().courses();
  await(state().refreshWorkCounts());
  EXPECT_EQ(countOf("118"), 8);
  EXPECT_EQ(sim().requestsTo("/api/v1/courses").size(), before + 1) << "one request";
  ASSERT_EQ(state().courses().size(), listed.size()) << "the list stays as it was";
  for (std::size_t i = 0; i < listed.size(); ++i) EXPECT_EQ(state().courses()[i].id, listed[i].id);
}

TEST_F(GetCoursesTest, CollectsEveryPage) {
  Json courses = Json::array();
  for (int i = 1; i <= 25; ++i) courses.push_back(teachingCourse(1000 + i));
  sim().data()["courses"] = courses;
  EXPECT_EQ(await(state().getCourses()).size(), 25u);
  EXPECT_EQ(sim().requestsTo("/api/v1/courses").size(), 3u);
  EXPECT_EQ(courseIds().front(), "1025");
}

TEST_F(GetCoursesTest, ExistingAggregatesKeepTheirData) {
  sim().data()["courses"] = Json::array({teachingCourse(118)});
  await(state().getCourses());
  state().courseInfo("118")->name = "kept";
  state().courseInfo("118")->setEnrollments(
      Json::array({{{"user_id", 1}, {"type", "StudentEnrollment"}}}));
  sim().data()["courses"] = Json::array({teachingCourse(118), teachingCourse(204)});
  await(state().getCourses());
  EXPECT_EQ(state().courseInfo("118")->name, "kept");
  EXPECT_EQ(state().courseInfo("118")->students().size(), 1u);
  EXPECT_EQ(state().courseInfo("204")->name, "Course 204");
}

struct RefusalCase {
  const char* name;
  Fault fault;
};

class RefusedCourseListTest : public GetCoursesTest,
                              public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(RefusedCourseListTest, KeepsTheSavedList) {
  Json courses = Json::array();
  for (int i = 1; i <= 15; ++i) courses.push_back(teachingCourse(i));
  sim().data()["courses"] = courses;
  await(state().getCourses());
  ASSERT_EQ(state().courses().size(), 15u);
  sim().addFault(GetParam().fault);
  EXPECT_THROW(await(state().getCourses()), ListingRefused);
  EXPECT_EQ(state().courses().size(), 15u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedCourseListTest,
    ::testing::Values(RefusalCase{"Throttled403", Fault::throttle("/api/v1/courses")},
                      RefusalCase{"Throttled429", Fault::throttle("/api/v1/courses", 429)},
                      RefusalCase{"Unauthorized", Fault::unauthorized("/api/v1/courses")}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(GetCoursesTest, ACutShortListingKeepsTheSavedList) {
  Json courses = Json::array();
  for (int i = 1; i <= 15; ++i) courses.push_back(teachingCourse(i));
  sim().data()["courses"] = courses;
  await(state().getCourses());
  sim().route("GET", "/api/v1/courses", [this](const canvas_sim::RecordedRequest& r) {
    canvas_sim::Reply reply;
    if (r.query.find("page=2") != std::string::npos) {
      reply.status = 403;
      reply.body = "403 Forbidden (Rate Limit Exceeded)\n";
      reply.contentType = "text/plain; charset=utf-8";
    } else {
      reply.body = Json::array({teachingCourse(1)}).dump();
      reply.headers.emplace_back(
          "Link", "<https://" + sim().authority() + "/api/v1/courses?page=2>; rel=\"next\"");
    }
    return reply;
  });
  EXPECT_THROW(await(state().getCourses()), ListingRefused);
  EXPECT_EQ(state().courses().size(), 15u);
}

TEST_F(GetCoursesTest, WithoutCredentialsNothingIsStored) {
  state().token.reset();
  EXPECT_THROW(await(state().getCourses()), NoCredentials);
  EXPECT_TRUE(state().courses().empty());
}

class PopulateCourseTest : public testing::ConnectedFixture {
 protected:
  void SetUp() override {
    testing::ConnectedFixture::SetUp();
    state().courseInfos.set("118", CourseInfo("Data Structures (Fall)"));
    // A third group, so that the membership walk is seen in order.
    sim().data()["groups"]["118"].push_back(
        Json{{"id", 7720}, {"name", "Team 3"}, {"members_count", 0}, {"course_id", 118}});
  }
  // Loads course 118 afresh from `data`; returns what the load said of its progress, in order.
  std::vector<std::string> loadTelling(canvas_sim::Json data) {
    sim().data() = std::move(data);
    state().courseInfos.set("118", CourseInfo("DS"));
    std::vector<std::string> said;
    await(state().populateCourse(
        "118", LoadWatch{nullptr, [&said](const std::string& what) { said.push_back(what); }}));
    return said;
  }
};

const std::string kUsersPage =
    "GET /api/v1/courses/118/users?include%5B%5D=enrollments&enrollment_state%5B%5D=active&"
    "per_page=100&page=";

TEST_F(PopulateCourseTest, MakesTheRequestsAndFillsTheCourse) {
  await(state().populateCourse("118"));
  std::vector<std::string> paths;
  for (const auto& r : sim().requests())
    paths.push_back(r.method + " " + r.path + (r.query.empty() ? "" : "?" + r.query));
  std::string files =
      "GET /api/v1/courses/118/files?content_types=application%2Fjson&search_term=gradeloom";
  // The listings go side by side; the members of a group only after the groups are known.
  std::vector<std::string> sorted = paths;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(sorted, (std::vector<std::string>{
                        "GET /api/v1/courses/118/assignment_groups?include=assignments", files,
                        // No file of the type: the listing by name alone, for a file stored with
                        // another type.
                        "GET /api/v1/courses/118/files?search_term=gradeloom",
                        "GET /api/v1/courses/118/groups?per_page=50&include%5B%5D=users",
                        "GET /api/v1/courses/118/sections?per_page=100",
                        // Four pages asked at once: the first holds everyone.
                        kUsersPage + "1", kUsersPage + "2", kUsersPage + "3", kUsersPage + "4",
                        "GET /api/v1/users/self"}));
  CourseInfo& info = *state().courseInfo("118");
  EXPECT_EQ(info.students().size(), 8u);
  EXPECT_EQ(info.staffById.keys(), (std::vector<std::string>{"2411", "1001", "2412"}));
  EXPECT_EQ(info.group("7702")->members, (std::vector<UserId>{"3101", "3102", "3103", "3104"}));
  EXPECT_TRUE(info.group("7720")->members.empty());
  EXPECT_EQ(info.assignmentsById.size(), 3u);
  EXPECT_TRUE(info.configFile.assignments.empty());
  EXPECT_EQ(state().currentUser->id, "2411");
  EXPECT_EQ(notifications(), 2);

  // Loading again asks no user record and does not double the members.
  sim().clearRequests();
  await(state().populateCourse("118"));
  EXPECT_EQ(sim().requestsTo("/api/v1/users/self").size(), 0u);
  EXPECT_EQ(info.group("7702")->members.size(), 4u);
}

TEST_F(PopulateCourseTest, GoesOnPastRefusedListings) {
  sim().addFault(Fault::unauthorized("/api/v1/courses/118/groups"));
  sim().addFault(Fault::throttle("/api/v1/courses/118/users"));
  await(state().populateCourse("118"));
  CourseInfo& info = *state().courseInfo("118");
  EXPECT_TRUE(info.students().empty());
  EXPECT_TRUE(info.groups().empty());
  EXPECT_EQ(info.assignmentsById.size(), 3u);
  EXPECT_TRUE(sim().requestsTo("/api/v1/groups/").empty());
  EXPECT_TRUE(sim().requestsTo("/api/v1/courses/118/enrollments").empty())
      << "a throttled listing is not asked again another way";
}

TEST_F(PopulateCourseTest, AnUnreadableElementStopsTheLoadKeepingEarlierSteps) {
  sim().data()["assignment_groups"]["118"].push_back(Json{{"name", "Broken"}});
  EXPECT_THROW(await(state().populateCourse("118")), FormatError);
  EXPECT_EQ(state().courseInfo("118")->students().size(), 8u);
}

TEST_F(PopulateCourseTest, AnUnreadableEnrollmentKeepsTheOnesBeforeIt) {
  // Enrollments become records page by page; what is filed is still what reading the whole
  // list would file: those before the unreadable one, and no later step.
  sim().data()["enrollments"]["118"][4]["user"] = "not a record";
  EXPECT_THROW(await(state().populateCourse("118")), FormatError);
  EXPECT_EQ(state().courseInfo("118")->students().size(), 4u);
  EXPECT_TRUE(state().courseInfo("118")->groups().empty());
}

TEST_F(PopulateCourseTest, IdsAreOnePathSegment) {
  state().courseInfos.set("7/x?y", CourseInfo("odd"));
  // The simulator knows no such course: its Files listing is refused at the end, which the
  // load reports without failing.
  CourseLoad load = await(state().populateCourse("7/x?y"));
  EXPECT_TRUE(load.configProblem.has_value());
  ASSERT_FALSE(sim().requestsTo("/api/v1/courses/").empty());
  // The server hands its handlers the decoded path: that "?y/enrollments" is still part of
  // it, and the query is intact, shows the id travelled as one encoded segment.
  auto users = sim().requestsTo("/api/v1/courses/7/x?y/users");
  ASSERT_FALSE(users.empty());
  EXPECT_EQ(users.front().path, "/api/v1/courses/7/x?y/users");
  EXPECT_EQ(users.front().query.rfind("include%5B%5D=enrollments&", 0), 0u) << users.front().query;
}

TEST_F(PopulateCourseTest, ARefusedFilesSearchStillLoadsTheCourseAndSaysWhy) {
  sim().addFault(Fault::throttle("/api/v1/courses/118/files"));
  int before = notifications();
  CourseLoad load = await(state().populateCourse("118"));
  ASSERT_TRUE(load.configProblem.has_value());
  EXPECT_NE(load.configProblem->find("rate limit"), std::string::npos) << *load.configProblem;
  EXPECT_EQ(state().courseInfo("118")->students().size(), 8u);
  EXPECT_EQ(notifications(), before + 1) << "the screens learn of the loaded course";

  // A claim made now waits for a copy of the server's file; the next fetch brings it.
  state().setStudentGrading("118", StudentGrading("3101", "2411"), "3101");
  ASSERT_TRUE(waitUntilQuiet());
  EXPECT_TRUE(sim().requestsTo("/upload").empty()) << "no file sent over one never read";
  sim().clearFaults();
  await(state().getConfigFile("118"));
  // The wait after the throttled try holds across the fetch.
  EXPECT_TRUE(sim().requestsTo("/upload").empty());
  clock().advance(120000);
  ASSERT_TRUE(runUntil([this] {
    return sim().fileContents("118", "gradeloom_config.json").find("3101") != std::string::npos;
  }));
}

TEST_F(PopulateCourseTest, TellsWhatItFetchesPageByPage) {
  const std::vector<std::string> said =
      loadTelling(canvas_sim::generatedDataSet(5, canvas_sim::Sizes{120, 3, 3, 4, 0}));
  auto has = [&said](const std::string& text) {
    return std::find(said.begin(), said.end(), text) != said.end();
  };
  // 123 users at 100 a page: no last page is named, so the count so far is said.
  EXPECT_TRUE(has("Students and staff, 100 so far"));
  EXPECT_TRUE(has("Students and staff, 123 so far"));
  EXPECT_TRUE(has("Groups, page 1 of 1"));

  // Where the members do not come with the groups, their listings are counted.
  sim().setGroupsEmbedUsers(false);
  const std::vector<std::string> again =
      loadTelling(canvas_sim::generatedDataSet(5, canvas_sim::Sizes{120, 3, 3, 4, 0}));
  EXPECT_TRUE(std::find(again.begin(), again.end(), "Group members, group 3 of 3") != again.end());
}

// A listing whose Link header names a numbered last page has its other pages fetched side by
// side, and filed in page order; bookmark pages are followed one by one.
TEST_F(PopulateCourseTest, NumberedPagesComeSideBySideInPageOrder) {
  const std::vector<std::string> said =
      loadTelling(canvas_sim::generatedDataSet(5, canvas_sim::Sizes{250, 3, 120, 4, 0}));
  const CourseInfo& course = *state().courseInfo("118");
  ASSERT_EQ(course.groupsById.size(), 120u);
  std::vector<std::string> expected;
  for (const auto& group : sim().data()["groups"]["118"]) expected.push_back(textForm(group["id"]));
  std::vector<std::string> filed;
  for (const auto& [id, group] : course.groupsById) filed.push_back(id.text());
  EXPECT_EQ(filed, expected) << "in the listing's order";
  EXPECT_EQ(course.studentsById.size(), 250u);
  EXPECT_TRUE(std::find(said.begin(), said.end(), "Groups, page 3 of 3") != said.end());
  // The users' numbered pages are asked four at a time: 253 users, 100 a page, so the third
  // page (short, and naming no next) ends the walk; at most three more were asked meanwhile.
  std::set<std::string> pages;
  for (const auto& r : sim().requestsTo("/api/v1/courses/118/users")) pages.insert(r.query);
  EXPECT_GE(pages.size(), 4u);
  EXPECT_LE(pages.size(), 6u);
  EXPECT_TRUE(sim().requestsTo("/api/v1/courses/118/enrollments").empty());
}

TEST_F(PopulateCourseTest, CancellingAbandonsTheLoadAtItsRequestInFlight) {
  sim().addFault(Fault::delay("/api/v1/courses/118/groups", 5000));
  auto cancellable = adopt(g_cancellable_new());
  bool enrollmentsRead = false;
  LoadWatch watch{cancellable.get(), [&enrollmentsRead](const std::string& what) {
                    enrollmentsRead = enrollmentsRead || what.rfind("Students and staff, ", 0) == 0;
                  }};
  bool ended = false;
  bool cancelled = false;
  // NOLINTNEXTLINE(bugprone-easily-swappable-parameters): a coroutine takes no captures
  auto run = [](ServerInfoNotifier* state, LoadWatch watch, bool* ended,
                bool* cancelled) -> Task<void> {
    try {
      co_await state->populateCourse("118", watch);
    } catch (const Cancelled&) {
      *cancelled = true;
    }
    *ended = true;
  };
  spawn(run(&state(), watch, &ended, &cancelled));
  ASSERT_TRUE(runUntil([&] { return enrollmentsRead; }));
  int before = notifications();
  g_cancellable_cancel(cancellable.get());
  ASSERT_TRUE(runUntil([&] { return ended; }, std::chrono::seconds(3))) << "not after the delay";
  EXPECT_TRUE(cancelled);
  EXPECT_EQ(state().courseInfo("118")->students().size(), 8u)
      << "what was read before the step in flight is filed";
  EXPECT_TRUE(state().courseInfo("118")->assignmentGroupsByName.empty())
      << "nothing after the step that was cancelled";
  EXPECT_EQ(notifications(), before);
}

class GetUngradedTest : public testing::ConnectedFixture {};

TEST_F(GetUngradedTest, FilesSubmissionsByTheConfiguration) {
  state().courseInfos.set("118", CourseInfo("DS"));
  await(state().populateCourse("118"));
  CourseInfo& info = *state().courseInfo("118");
  info.configFile.assignments.set("9001", AssignmentGrading("9001", Grading::single, "2412"));
  info.configFile.assignments.set("9010", AssignmentGrading("9010", Grading::byGroup));
  info.configFile.groups.set("7710", GroupGrading("7710", "2411"));
  int before = notifications();
  await(state().getUngraded("118"));
  EXPECT_EQ(notifications(), before + 1);
  EXPECT_EQ(info.ungraded("2412").size(), 8u);
  EXPECT_EQ(info.ungraded("2411").size(), 4u);
  EXPECT_TRUE(info.ungraded("1001").empty());
  // One part for each of the three assignments, side by side, each with every parameter.
  std::set<std::string> queries;
  for (const auto& request : sim().requestsTo("/api/v1/courses/118/students/submissions"))
    queries.insert(request.query);
  const std::string all =
      "student_ids=all&include%5B%5D=group&include%5B%5D=html_url"
      "&workflow_state%5B%5D=submitted&workflow_state%5B%5D=pending_review"
      "&enrollment_state=active&state_based_on_date=false&per_page=150";
  EXPECT_EQ(queries, (std::set<std::string>{all + "&assignment_ids%5B%5D=9001",
                                            all + "&assignment_ids%5B%5D=9002",
                                            all + "&assignment_ids%5B%5D=9010"}));
}

TEST_F(GetUngradedTest, AClaimMovesTheWaitingWorkIntoTheClaimantsQueueAtOnce) {
  state().courseInfos.set("118", CourseInfo("DS"));
  await(state().populateCourse("118"));
  CourseInfo& info = *state().courseInfo("118");
  info.configFile.assignments.set("9001", AssignmentGrading("9001", Grading::byStudent));
  await(state().getUngraded("118"));
  ASSERT_TRUE(info.ungraded("2411").empty());
  std::vector<std::string> everyone;
  for (const Submission& s : info.ungradedWithoutGrader) everyone.push_back(s.id);

  // Nothing has reached the server yet: the queue follows the arrangement in memory.
  int before = notifications();
  state().setStudentGrading("118", StudentGrading("3101", "2411"), "3101");
  EXPECT_EQ(notifications(), before + 1);
  const std::vector<Submission>& mine = info.ungraded("2411");
  ASSERT_FALSE(mine.empty());
  for (const Submission& s : mine) EXPECT_EQ(s.userId, "3101");
  EXPECT_TRUE(std::is_sorted(mine.begin(), mine.end(), [](const auto& a, const auto& b) {
    return a.listed < b.listed;
  })) << "the queue keeps the listing's order";

  state().setStudentGrading("118", StudentGrading("3101"), "3101");
  EXPECT_TRUE(info.ungraded("2411").empty());
  std::vector<std::string> after;
  for (const Submission& s : info.ungradedWithoutGrader) after.push_back(s.id);
  EXPECT_EQ(after, everyone) << "released, the submissions are back in listing order";
  EXPECT_TRUE(waitUntilQuiet());
}

TEST_F(GetUngradedTest, WalksBookmarkPages) {
  sim().data() = canvas_sim::generatedDataSet(3, canvas_sim::Sizes{50, 3, 4, 5, 400});
  state().courseInfos.set("118", CourseInfo("DS"));
  CourseInfo& info = *state().courseInfo("118");
  info.setEnrollments(sim().data()["enrollments"]["118"]);
  for (int a = 0; a < 5; ++a)
    info.configFile.assignments.set(
        AssignmentId(std::to_string(20000 + a)),
        AssignmentGrading(AssignmentId(std::to_string(20000 + a)), Grading::single, "2411"));
  await(state().getUngraded("118"));
  EXPECT_EQ(info.ungraded("2411").size(), 400u);
  auto pages = sim().requestsTo("/api/v1/courses/118/students/submissions");
  ASSERT_EQ(pages.size(), 4u) << "the server caps a page at 100";
  EXPECT_NE(pages[1].query.find("page=bookmark:"), std::string::npos);
}

TEST_F(GetUngradedTest, ARefusalKeepsTheQueues) {
  state().courseInfos.set("118", CourseInfo("DS"));
  await(state().populateCourse("118"));
  CourseInfo& info = *state().courseInfo("118");
  info.configFile.assignments.set("9001", AssignmentGrading("9001", Grading::single, "2412"));
  await(state().getUngraded("118"));
  ASSERT_EQ(info.ungraded("2412").size(), 8u);
  int before = notifications();
  // Refused for want of rights (a throttled answer is waited out instead).
  Fault refused = Fault::unauthorized("/api/v1/courses/118/students/submissions");
  refused.status = 403;
  sim().addFault(refused);
  EXPECT_THROW(await(state().getUngraded("118")), ListingRefused);
  EXPECT_EQ(info.ungraded("2412").size(), 8u);
  EXPECT_EQ(notifications(), before);
}

TEST_F(GetUngradedTest, AnUnknownCourseStillNotifies) {
  int before = notifications();
  await(state().getUngraded("118"));
  EXPECT_EQ(notifications(), before + 1);
  EXPECT_EQ(state().courseInfo("118"), nullptr);
}

}  // namespace
}  // namespace gradeloom

namespace gradeloom {
namespace {

class CachedRosterTest : public testing::ConnectedFixture {};

// The course's maps keep every entry ever filed (a claim may still name a student who left);
// the copy on this computer holds the roster as the latest load found it.
TEST_F(CachedRosterTest, TheCopyHoldsTheRosterOfTheLatestLoad) {
  state().courseInfos.set("118", CourseInfo("DS"));
  await(state().populateCourse("118"));
  canvas_sim::Json& enrollments = sim().data()["enrollments"]["118"];
  enrollments.erase(std::remove_if(enrollments.begin(), enrollments.end(),
                                   [](const canvas_sim::Json& e) { return e["user_id"] == 3105; }),
                    enrollments.end());
  await(state().populateCourse("118"));
  EXPECT_NE(state().courseInfo("118")->studentsById.find("3105"), nullptr);

  // What the next run reads.
  const CourseInfo kept = keptCourse("118");
  EXPECT_EQ(kept.studentsById.find("3105"), nullptr) << "left the course";
  EXPECT_EQ(kept.studentsById.keys(),
            (std::vector<std::string>{"3101", "3102", "3103", "3104", "3106", "3107", "3108"}));
  EXPECT_EQ(kept.staffById.keys(), (std::vector<std::string>{"2411", "1001", "2412"}));
  EXPECT_EQ(kept.groupsById.keys(), (std::vector<std::string>{"7702", "7710"}));
  EXPECT_EQ(kept.groupsById.find("7702")->members.size(), 4u);
  EXPECT_EQ(kept.assignmentGroupsByName.keys(), (std::vector<std::string>{"Homework", "Projects"}));
  ASSERT_EQ(kept.sectionsById.keys(), (std::vector<std::string>{"140", "141"}));
  EXPECT_EQ(kept.sectionsById.find("140")->members,
            (std::vector<UserId>{"3101", "3103", "3107", "2411", "1001"}))
      << "the student who left is no member, nor is the course designer";
  EXPECT_TRUE(kept.staffById.find("2412")->limitedToSection);
}

// Each student's sections come from their enrollments (one per section); a section listing
// that fails leaves the course loaded, with the sections it had.
TEST_F(PopulateCourseTest, SectionsHoldTheirStudentsAndStaff) {
  canvas_sim::Json& enrollments = sim().data()["enrollments"]["118"];
  // Amara is in both sections: a second enrollment, in 141.
  canvas_sim::Json second = enrollments[0];
  second["id"] = 55999;
  second["course_section_id"] = 141;
  enrollments.push_back(second);
  await(state().populateCourse("118"));
  const CourseInfo& info = *state().courseInfo("118");
  ASSERT_EQ(info.sectionsById.keys(), (std::vector<std::string>{"140", "141"}));
  EXPECT_EQ(info.section("140")->name, "Section 1");
  auto names = [&info](const std::string& user) {
    std::vector<std::string> out;
    for (const Section* section : info.sectionsOf(UserId(user))) out.push_back(section->name);
    return out;
  };
  EXPECT_EQ(names("3101"), (std::vector<std::string>{"Section 1", "Section 2"}));
  EXPECT_EQ(names("3102"), (std::vector<std::string>{"Section 2"}));
  EXPECT_EQ(names("2412"), (std::vector<std::string>{"Section 2"})) << "a TA's own section";
  EXPECT_EQ(info.students().size(), 8u) << "a student once, however many sections";

  sim().addFault(canvas_sim::Fault::unauthorized("/api/v1/courses/118/sections"));
  sim().data()["sections"]["118"].push_back(canvas_sim::Json{{"id", 142}, {"name", "Late"}});
  await(state().populateCourse("118"));
  EXPECT_EQ(state().courseInfo("118")->sectionsById.keys(),
            (std::vector<std::string>{"140", "141"}));
  EXPECT_EQ(state().courseInfo("118")->students().size(), 8u);
}

// What a load filed, as the screens and the kept copy read it: students and staff in order with
// their records, groups with their members, sections with theirs (as sets: a section's members
// are counted and filtered, never listed in order). A user's "group_ids", which the users
// listing does not carry and nothing reads, is left out.
std::string rosterOf(const CourseInfo& info) {
  std::ostringstream out;
  auto enrollment = [&out](const char* kind, Enrollment e) {
    if (e.user) e.user->groupIds.clear();
    out << kind << " " << e.userId.text() << " " << e.type << " " << e.courseSectionId.text() << " "
        << e.limitedToSection << " " << e.role << " " << e.sisUserId << " " << e.enrollmentState
        << " " << (e.user ? e.user->name : "-") << "\n";
  };
  for (const Enrollment& e : info.students()) enrollment("student", e);
  for (const Enrollment& e : info.staff()) enrollment("staff", e);
  for (const Group& group : info.groups()) {
    out << "group " << group.id.text() << " " << group.name << " " << group.membersCount << ":";
    for (const UserId& member : group.members) out << " " << member.text();
    out << "\n";
  }
  for (const auto& [id, section] : info.sectionsById) {
    std::vector<std::string> members;
    for (const UserId& member : section.members) members.push_back(member.text());
    std::sort(members.begin(), members.end());
    out << "section " << id.text() << " " << section.name << ":";
    for (const std::string& member : members) out << " " << member;
    out << "\n";
  }
  return out.str();
}

struct RosterCase {
  const char* name;
  std::function<canvas_sim::Json(canvas_sim::Json)> data;
};

class ParallelRosterTest : public PopulateCourseTest,
                           public ::testing::WithParamInterface<RosterCase> {};

// The users listing on numbered pages side by side, and the groups with their members, file the
// same roster as the enrollment listing and one membership listing per group, which a server
// without the faster listings is asked for.
TEST_P(ParallelRosterTest, FilesWhatTheSequentialLoadFiles) {
  sim().data() = GetParam().data(sim().data());
  state().courseInfos.set("118", CourseInfo("DS"));
  await(state().populateCourse("118"));
  const std::string parallel = rosterOf(*state().courseInfo("118"));
  EXPECT_TRUE(sim().requestsTo("/api/v1/courses/118/enrollments").empty());
  EXPECT_TRUE(sim().requestsTo("/api/v1/groups/").empty()) << "members came with the groups";

  sim().clearRequests();
  sim().addFault(Fault::unauthorized("/api/v1/courses/118/users"));
  sim().setGroupsEmbedUsers(false);
  state().courseInfos.set("118", CourseInfo("DS"));
  await(state().populateCourse("118"));
  EXPECT_FALSE(sim().requestsTo("/api/v1/courses/118/users").empty());
  EXPECT_FALSE(sim().requestsTo("/api/v1/courses/118/enrollments").empty());
  EXPECT_EQ(sim().requestsTo("/api/v1/groups/").size(), state().courseInfo("118")->groups().size());
  EXPECT_EQ(rosterOf(*state().courseInfo("118")), parallel);
  EXPECT_NE(parallel.find("student "), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Rosters, ParallelRosterTest,
    ::testing::Values(
        // Sections, a section-limited TA, a group without members; Amara in two sections.
        RosterCase{"SmallCourse",
                   [](canvas_sim::Json data) {
                     canvas_sim::Json second = data["enrollments"]["118"][0];
                     second["id"] = 55999;
                     second["course_section_id"] = 141;
                     data["enrollments"]["118"].push_back(second);
                     return data;
                   }},
        // 253 users: two full pages of 100 and a short one.
        RosterCase{"ThreePages",
                   [](canvas_sim::Json) {
                     return canvas_sim::generatedDataSet(5, canvas_sim::Sizes{250, 3, 40, 4, 0});
                   }},
        // Exactly two full pages: the walk ends at the first empty page.
        RosterCase{"FullLastPage",
                   [](canvas_sim::Json) {
                     return canvas_sim::generatedDataSet(5, canvas_sim::Sizes{197, 3, 10, 4, 0});
                   }}),
    [](const ::testing::TestParamInfo<RosterCase>& info) { return info.param.name; });

// A group the listing shows with fewer members than its count (Canvas shows a TA only the
// members they may see) has its members listed as before.
TEST_F(PopulateCourseTest, AGroupShownInPartHasItsMembersListed) {
  sim().data()["groups"]["118"][0]["members_count"] = 5;
  await(state().populateCourse("118"));
  const auto listed = sim().requestsTo("/api/v1/groups/");
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed.front().path, "/api/v1/groups/7702/memberships");
  EXPECT_EQ(state().courseInfo("118")->group("7702")->members.size(), 4u);
}
}  // namespace
}  // namespace gradeloom
