// Whose files this computer reads: kept courses, pending changes and the course list belong to
// the account Canvas names for the stored token, and two running copies of the program for one
// account share its pending changes without dropping each other's.
#include <glib/gstdio.h>

#include "app/platform/platform_services.h"
#include "app/state/sync/pending_file.h"
#include "tests/support/manual_scheduler.h"
#include "tests/support/shared_file_data.h"
#include "tests/support/test_environment.h"
#include "tools/canvas_sim/records.h"

namespace gradeloom {
namespace {

using namespace testing;
using namespace testing::shared_file;

class AccountFilesTest : public SimulatorFixture {
 protected:
  void SetUp() override {
    SimulatorFixture::SetUp();
    sim().addUser("ravi-token", canvas_sim::records::user(2499, "Ravi Menon", "rmenon", "RM2499",
                                                          canvas_sim::Json::array()));
    refused_.method = "POST";
  }

  // As the Preferences screen leaves things: Canvas named the token's user, then the settings
  // were stored; the course is in the list.
  void signIn(ServerInfoNotifier& state, const std::string& token) {
    state.currentUser = await(state.userAt(sim().authority(), token));
    ASSERT_TRUE(state.currentUser.has_value());
    await(state.setPrefs(sim().authority(), token));
    Course course;
    course.id = kCourse;
    course.name = "Data Structures (Fall)";
    state.prefs->courses = {course};
    state.courseInfos.set(kCourse, CourseInfo(course.name));
    await(state.saveCourseData());
  }
  // Signs in with the state object's timers on `clock` (which outlives it).
  void signInOnClock(ObservedState& observed, ManualScheduler& clock) {
    observed.waitUntilLoaded();
    observed.state.setScheduler(clock);
    signIn(observed.state, sim().token());
  }
  // Uploads refused: changes stay pending on this computer.
  void refuseUploads() { sim().addFault(refused_); }
  // `first` signs in and `second` starts for the same account; each claims a student Canvas
  // does not take yet (3102 and 3103), and both claims are kept in the account's pending file.
  void claimInTwoCopies(ObservedState& first, std::unique_ptr<ObservedState>& second) {
    first.waitUntilLoaded();
    signIn(first.state, sim().token());
    refuseUploads();
    second = std::make_unique<ObservedState>();
    second->waitUntilLoaded();
    ASSERT_NE(second->state.courseInfo(kCourse), nullptr) << "the account's course list";
    first.state.setStudentGrading(kCourse, StudentGrading("3102", kMe), "3102");
    second->state.setStudentGrading(kCourse, StudentGrading("3103", kMe), "3103");
    ASSERT_TRUE(runUntil([&] {
      return pendingFileHolds(accountFile("pending-118.json"), {"3102", "3103"});
    }));
  }

  bool pendingFileHolds(const std::string& name, std::initializer_list<const char*> students) {
    auto text = readSupportFile(name);
    if (!text) return false;
    for (const char* student : students)
      if (text->find("\"studentId\":\"" + std::string(student) + "\"") == std::string::npos)
        return false;
    return true;
  }

  std::string serverGrader(const std::string& student) {
    std::string text = sim().fileContents(kCourse, ConfigFile::kFileName);
    if (text.empty()) return "none";
    const Json file = parseJson(text);
    const Json& entry = member(member(file, "students"), student);
    if (entry.is_null()) return "none";
    const Json& grader = member(entry, "graderId");
    return grader.is_string() ? grader.get<std::string>() : "";
  }

  canvas_sim::Fault refused_ = canvas_sim::Fault::throttle("/api/v1/courses/118/files", 500);
};

// Two copies of the program run for one account; each keeps a claim that Canvas has not taken
// yet. Neither write drops the other's, and the next start sends both.
TEST_F(AccountFilesTest, TwoProgramsSharingOneAccountEachKeepTheirPendingChanges) {
  {
    ObservedState first;
    std::unique_ptr<ObservedState> second;
    ASSERT_NO_FATAL_FAILURE(claimInTwoCopies(first, second));
    // A later write of the first copy still keeps the second's claim.
    first.state.setStudentGrading(kCourse, StudentGrading("3104", kMe), "3104");
    ASSERT_TRUE(runUntil([&] {
      return pendingFileHolds(accountFile("pending-118.json"), {"3102", "3103", "3104"});
    }));
    ASSERT_TRUE(runUntil([&] { return !first.state.busy() && !second->state.busy(); }));
    EXPECT_FALSE(readSupportFile("pending-118.json").has_value()) << "only in the account's folder";
  }
  sim().clearFaults();
  ObservedState next;
  next.waitUntilLoaded();
  ASSERT_TRUE(runUntil([&] {
    return serverGrader("3102") == "2411" && serverGrader("3103") == "2411" &&
           serverGrader("3104") == "2411";
  }));
}

// Signing out in one of two running copies of one account removes only its own unsent changes:
// the other copy's stay kept for it.
TEST_F(AccountFilesTest, SignOutLeavesAnotherRunningCopysChanges) {
  ObservedState first;
  std::unique_ptr<ObservedState> second;
  ASSERT_NO_FATAL_FAILURE(claimInTwoCopies(first, second));
  await(first.state.signOut(false));
  ASSERT_TRUE(runUntil([&] { return !first.state.busy(); }));
  EXPECT_TRUE(pendingFileHolds(accountFile("pending-118.json"), {"3103"}));
  EXPECT_FALSE(pendingFileHolds(accountFile("pending-118.json"), {"3102"}));
}

// Another user's token on the same host: the first account's unsent claim is neither sent with
// the new token nor shown; it waits in its own folder and goes out when that account is back.
TEST_F(AccountFilesTest, AnotherAccountNeverReadsTheFiles) {
  {
    ObservedState first;
    first.waitUntilLoaded();
    signIn(first.state, sim().token());
    refuseUploads();
    first.state.setStudentGrading(kCourse, StudentGrading("3102", kMe), "3102");
    ASSERT_TRUE(
        runUntil([&] { return pendingFileHolds(accountFile("pending-118.json"), {"3102"}); }));
  }
  {
    ObservedState ravi;
    ravi.waitUntilLoaded();
    signIn(ravi.state, "ravi-token");
    EXPECT_FALSE(ravi.state.hasUnsavedChanges()) << "the first account's claim is not Ravi's";
    sim().clearFaults();
    ravi.state.setStudentGrading(kCourse, StudentGrading("3103", UserId("2499")), "3103");
    ASSERT_TRUE(runUntil([&] { return serverGrader("3103") == "2499"; }));
    ASSERT_TRUE(runUntil([&] { return !ravi.state.busy(); }));
    EXPECT_EQ(serverGrader("3102"), "none");
    EXPECT_TRUE(pendingFileHolds(accountFile("pending-118.json"), {"3102"}))
        << "kept for its owner";
  }
  ObservedState again;
  again.waitUntilLoaded();
  signIn(again.state, sim().token());
  ASSERT_TRUE(runUntil([&] { return serverGrader("3102") == "2411"; }));
  EXPECT_EQ(serverGrader("3103"), "2499");
}

// Signing out and signing in as another account in the same run, or switching accounts from
// Preferences: the course is in the list, but nothing of the first account's reading of it
// stays (roster, arrangement, waiting work, unsent claims and what was said of them), and the
// first account's claim is never sent with the new token.
TEST_F(AccountFilesTest, NothingOfTheFirstAccountStaysInMemory) {
  enum class Path { signOutThenIn, switchInPreferences };
  for (Path path : {Path::signOutThenIn, Path::switchInPreferences}) {
    SCOPED_TRACE(path == Path::signOutThenIn ? "sign out, then in" : "switch in Preferences");
    ManualScheduler clock;
    ObservedState observed;
    ServerInfoNotifier& state = observed.state;
    signInOnClock(observed, clock);
    await(state.populateCourse(kCourse));
    await(state.getUngraded(kCourse));
    ASSERT_FALSE(state.courseInfo(kCourse)->studentsById.empty());
    refuseUploads();
    state.setStudentGrading(kCourse, StudentGrading("3102", kMe), "3102");
    ASSERT_FALSE(state.courseInfo(kCourse)->configFile.students.empty());
    ASSERT_TRUE(runUntil([&] { return state.syncStatus(kCourse).reason.size() > 0; }));
    const std::uint64_t epoch = state.accountEpoch();

    if (path == Path::signOutThenIn) {
      await(state.signOut(false));
      ASSERT_NE(state.courseInfo(kCourse), nullptr) << "the course list stays";
      EXPECT_TRUE(state.courseInfo(kCourse)->studentsById.empty());
    }
    state.currentUser = await(state.userAt(sim().authority(), "ravi-token"));
    await(state.setPrefs(sim().authority(), "ravi-token"));
    EXPECT_GT(state.accountEpoch(), epoch);
    sim().clearFaults();
    if (const CourseInfo* course = state.courseInfo(kCourse)) {
      EXPECT_TRUE(course->studentsById.empty());
      EXPECT_TRUE(course->staffById.empty());
      EXPECT_TRUE(course->configFile.students.empty());
      EXPECT_TRUE(course->ungradedByGrader.empty());
    }
    EXPECT_FALSE(state.hasUnsavedChanges());
    EXPECT_EQ(state.syncStatus(kCourse), SyncStatus{});
    EXPECT_TRUE(state.notices(kCourse).empty());
    // The first account's retry and watch timers are gone with it: nothing is sent with Ravi's
    // token.
    ASSERT_TRUE(runUntil([&] { return !state.busy(); }));
    const std::size_t uploads = sim().requestsTo("/api/v1/courses/118/files").size();
    clock.advance(10 * 60 * 1000);
    ASSERT_TRUE(runUntil([&] { return !state.busy(); }));
    EXPECT_EQ(sim().requestsTo("/api/v1/courses/118/files").size(), uploads);
    EXPECT_EQ(serverGrader("3102"), "none");
  }
}

// A write of the unsent changes that fails is said on the course's status (and so in the quit
// question) and tried again; once one succeeds, nothing more is said.
TEST_F(AccountFilesTest, AChangeThatCannotBeKeptIsSaidAndKeptLater) {
  ManualScheduler clock;
  ObservedState observed;
  ServerInfoNotifier& state = observed.state;
  signInOnClock(observed, clock);
  refuseUploads();
  // A folder where the file goes: nothing can be read or written there.
  const std::string inTheWay = supportDir() + "/" + accountFile("pending-118.json");
  ASSERT_EQ(g_mkdir_with_parents((inTheWay + "/in-the-way").c_str(), 0700), 0);
  state.setStudentGrading(kCourse, StudentGrading("3102", kMe), "3102");
  ASSERT_TRUE(runUntil([&] { return !state.keepsPendingChanges(); }));
  const SyncStatus status = state.syncStatus(kCourse);
  EXPECT_NE(status.notKept.find("pending-118.json"), std::string::npos) << status.notKept;
  EXPECT_NE(status.text().find(" · Not kept on this computer: "), std::string::npos)
      << status.text();

  g_rmdir((inTheWay + "/in-the-way").c_str());
  g_rmdir(inTheWay.c_str());
  clock.advance(ServerInfoNotifier::kKeepRetryMs);
  ASSERT_TRUE(
      runUntil([&] { return pendingFileHolds(accountFile("pending-118.json"), {"3102"}); }));
  ASSERT_TRUE(runUntil([&] { return state.keepsPendingChanges(); }));
  EXPECT_TRUE(state.syncStatus(kCourse).notKept.empty());
}

// Settings stored before Canvas had named their user (an earlier version's): the course list
// and the unsent claim are used at once, and move into the account's folder once Canvas answers.
TEST_F(AccountFilesTest, FilesKeptBeforeTheUserWasKnownMoveIntoTheAccountsFolder) {
  {
    ObservedState earlier;
    earlier.waitUntilLoaded();
    await(earlier.state.setPrefs(sim().authority(), sim().token()));
  }
  writeSupportFile(ServerInfoNotifier::kPreferencesFile,
                   R"x({"courses":[{"id":118,"name":"Data Structures (Fall)"}],"favorites":[]})x");
  PendingChanges lastRun;
  lastRun.record(ConfigFile{}, "3102", StudentGrading("3102", kMe));
  writeSupportFile("pending-118.json", compactJson(pendingChangesToJson(lastRun)));

  ObservedState next;
  next.waitUntilLoaded();
  ASSERT_TRUE(runUntil([&] { return serverGrader("3102") == "2411"; }));
  ASSERT_TRUE(runUntil([&] {
    return readSupportFile(accountFile(ServerInfoNotifier::kPreferencesFile)).has_value();
  }));
  ASSERT_TRUE(runUntil([&] { return !next.state.busy(); }));
  EXPECT_FALSE(readSupportFile(ServerInfoNotifier::kPreferencesFile).has_value());
  EXPECT_FALSE(readSupportFile("pending-118.json").has_value());
  EXPECT_EQ(next.state.courses().size(), 1u);
  EXPECT_EQ(await(keyValueStore().getString(ServerInfoNotifier::kUserKey)), "2411");
}

}  // namespace
}  // namespace gradeloom
