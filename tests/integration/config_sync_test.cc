// The shared grading file under concurrent writers, failures and refreshes: no change made
// here is lost.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <random>

#include "app/platform/errors.h"
#include "app/platform/http.h"
#include "app/state/canvas_api/canvas_errors.h"
#include "app/state/sync/pending_file.h"
#include "tests/support/id_texts.h"
#include "tests/support/manual_scheduler.h"
#include "tests/support/shared_file_data.h"
#include "tests/support/test_environment.h"

namespace gradeloom {
namespace {

using canvas_sim::Fault;
using testing::await;
using testing::ObservedState;
using testing::runUntil;

using namespace testing::shared_file;

class ConfigSyncTest : public testing::ConnectedFixture {
 protected:
  void SetUp() override {
    // A stalled server must be given up on within the test's time.
    HttpClient::timeoutSeconds = 1;
    ConnectedFixture::SetUp();
    state().courseInfos.set(kCourse, CourseInfo("Data Structures (Fall)"));
  }
  void TearDown() override {
    ConnectedFixture::TearDown();
    HttpClient::timeoutSeconds = 60;
  }
  ConfigFile& memory() { return state().courseInfo(kCourse)->configFile; }
  ConfigFile onServer() {
    std::string text = sim().fileContents(kCourse, ConfigFile::kFileName);
    return text.empty() ? ConfigFile{} : ConfigFile::fromText(text);
  }
  std::optional<UserId> serverGrader(const std::string& student) {
    ConfigFile server = onServer();
    const StudentGrading* entry = server.students.find(UserId(student));
    return entry ? entry->graderId : std::nullopt;
  }
  // Fires the retry timer (every retry waits at most two minutes).
  void retryNow() { clock().advance(120000); }
  void refresh() {
    try {
      await(state().getConfigFile(kCourse));
    } catch (const std::exception&) {
      // A failed refresh keeps what is in memory; what matters is checked after.
    }
  }
  // A colleague's copy of this version, signed in, that has read the course's file.
  std::unique_ptr<ObservedState> colleagueCopy() { return signedInCopy(sim()); }
  // As a signed-in run that listed the course leaves things: the next start knows the course
  // and the stored settings.
  void rememberTheCourseAndSignIn() {
    Course course;
    course.id = kCourse;
    course.name = "Data Structures (Fall)";
    state().prefs->courses.push_back(course);
    await(state().saveCourseData());
    await(state().setPrefs(sim().authority(), sim().token()));
  }
  void storeColleagues(const std::string& updatedAt = "2026-12-14T09:05:13Z") {
    sim().putFile(kCourse, ConfigFile::kFileName, kColleagues, updatedAt);
  }
};

// A failed upload keeps the change in memory across refreshes and sends it once the server
// answers again.
TEST_F(ConfigSyncTest, AFailedUploadIsKeptAndRetried) {
  Fault failing = Fault::throttle("/api/v1/courses/118/files", 500);
  failing.body = "{}";
  failing.method = "POST";
  sim().addFault(failing);
  state().setStudentGrading(kCourse, StudentGrading("3102", kMe), "3102");
  ASSERT_TRUE(waitUntilQuiet());
  SyncStatus status = state().syncStatus(kCourse);
  EXPECT_EQ(status.text(), "Not saved: Canvas had a server error (status 500); trying again");
  EXPECT_EQ(status.unsavedChanges, 1u);
  EXPECT_TRUE(state().hasUnsavedChanges());

  refresh();
  ASSERT_TRUE(waitUntilQuiet());
  EXPECT_EQ(memory().students.find("3102")->graderId, kMe) << "a refresh never drops a change";

  sim().clearFaults();
  retryNow();
  ASSERT_TRUE(waitUntilQuiet());
  EXPECT_EQ(serverGrader("3102"), kMe);
  EXPECT_EQ(state().syncStatus(kCourse).text(), "All changes saved");
  EXPECT_FALSE(state().hasUnsavedChanges());
}

// A course without a file yet: a refresh that finds no file while changes wait must not
// empty the configuration that is then uploaded.
TEST_F(ConfigSyncTest, QuickChangesOnACourseWithoutAFileAllArrive) {
  for (int i = 1; i <= 5; ++i) {
    std::string id = std::to_string(9000 + i);
    state().setGrading(AssignmentId(id), kCourse,
                       AssignmentGrading(AssignmentId(id), Grading::byStudent));
  }
  await(state().getConfigFile(kCourse));
  EXPECT_EQ(memory().assignments.size(), 5u);
  ASSERT_TRUE(waitUntilQuiet());
  EXPECT_EQ(onServer().assignments.keys(),
            (std::vector<std::string>{"9001", "9002", "9003", "9004", "9005"}));
}

// A configuration that could not be fetched is unknown: a claim never sends the nearly empty
// copy in memory over the colleagues' file.
TEST_F(ConfigSyncTest, AClaimOnAnUnfetchedConfigurationNeverOverwritesTheColleagues) {
  storeColleagues();
  Fault throttled = Fault::throttle("/api/v1/courses/118/files");
  throttled.method = "GET";
  sim().addFault(throttled);
  EXPECT_THROW(await(state().getConfigFile(kCourse)), ListingRefused);
  state().setStudentGrading(kCourse, StudentGrading("3102", kMe), "3102");
  ASSERT_TRUE(waitUntilQuiet());
  EXPECT_EQ(sim().fileContents(kCourse, ConfigFile::kFileName), kColleagues);
  // The waiting claim is what the status speaks of.
  EXPECT_EQ(state().syncStatus(kCourse).text(),
            "Not saved: Canvas is limiting requests for now (rate limit); trying again");

  sim().clearFaults();
  retryNow();
  ASSERT_TRUE(waitUntilQuiet());
  ConfigFile server = onServer();
  EXPECT_EQ(server.students.keys(), (std::vector<std::string>{"3101", "3102"}));
  EXPECT_EQ(server.students.find("3101")->graderId, kColleague);
  EXPECT_EQ(server.students.find("3102")->graderId, kMe);
  EXPECT_EQ(server.assignments.find("9001")->graderId, kColleague);
}

// Canvas refuses this TA the course's files (a 403 that is not throttling): the status says
// the arrangement is not loaded and why, a claim waits for the next refresh instead of being
// retried every few seconds, and goes once a read succeeds.
TEST_F(ConfigSyncTest, ARefusedFilesListingIsNotThrottlingAndWaitsForTheNextRefresh) {
  storeColleagues();
  Fault refused = Fault::throttle("/api/v1/courses/118/files", 403);
  refused.body = R"({"status":"unauthorized","errors":[{"message":"user not authorized"}]})";
  refused.contentType = "application/json";
  sim().addFault(refused);
  EXPECT_THROW(await(state().getConfigFile(kCourse)), ListingRefused);
  const std::string notLoaded =
      "Arrangement not loaded yet: Canvas refused access to the course's files (status 403); "
      "trying again";
  EXPECT_EQ(state().syncStatus(kCourse).text(), notLoaded);

  const std::size_t timers = clock().pendingOnce();
  state().setStudentGrading(kCourse, StudentGrading("3102", kMe), "3102");
  ASSERT_TRUE(waitUntilQuiet());
  EXPECT_EQ(clock().pendingOnce(), timers) << "no retry every few seconds";
  EXPECT_EQ(state().syncStatus(kCourse).text(),
            "Not saved: Canvas refused access to the course's files (status 403); trying again");
  EXPECT_EQ(memory().students.find("3102")->graderId, kMe) << "the claim waits";

  sim().clearFaults();
  refresh();
  ASSERT_TRUE(waitUntilQuiet());
  EXPECT_EQ(serverGrader("3102"), kMe);
  EXPECT_EQ(serverGrader("3101"), kColleague);
  EXPECT_EQ(state().syncStatus(kCourse).text(), "All changes saved");
}

// Two files of the name, the newer one in another folder: reads take the newer one and uploads
// go into its folder, so that they meet in one file.
TEST_F(ConfigSyncTest, ReadsAndWritesMeetInTheNewestFile) {
  constexpr long long kOtherFolder = 7000;
  storeColleagues("2026-12-14T09:05:13Z");
  sim().putFile(kCourse, ConfigFile::kFileName,
                R"({"assignments":{},"students":{"3103":{"studentId":"3103","graderId":"2412"}},)"
                R"("groups":{}})",
                "2026-12-14T10:00:00Z", kOtherFolder);
  await(state().getConfigFile(kCourse));
  EXPECT_EQ(memory().students.keys(), std::vector<std::string>{"3103"});

  state().setStudentGrading(kCourse, StudentGrading("3102", kMe), "3102");
  ASSERT_TRUE(waitUntilQuiet());
  ConfigFile there =
      ConfigFile::fromText(sim().fileContents(kCourse, ConfigFile::kFileName, kOtherFolder));
  EXPECT_EQ(there.students.keys(), (std::vector<std::string>{"3103", "3102"}));
  EXPECT_EQ(sim().fileCount(kCourse, ConfigFile::kFileName), 2u) << "no new file";
  std::vector<canvas_sim::RecordedRequest> step1;
  for (const auto& r : sim().requestsTo("/api/v1/courses/118/files"))
    if (r.method == "POST") step1.push_back(r);
  ASSERT_EQ(step1.size(), 1u);
  ASSERT_EQ(step1[0].form.size(), 4u);
  EXPECT_EQ(step1[0].form[3].name, "parent_folder_id");
  EXPECT_EQ(step1[0].form[3].value, "7000");
  EXPECT_EQ(state().syncStatus(kCourse).text(), "All changes saved");
}

// A server whose uploads never show where this copy reads them (it ignores the folder, and the
// created file cannot be read back): the change is sent again once, then the loop waits as
// after any failure instead of uploading again at once.
TEST_F(ConfigSyncTest, AnUploadThatNeverShowsIsAFailureWithADelay) {
  sim().setHonourParentFolder(false);
  sim().putFile(kCourse, ConfigFile::kFileName, kColleagues, "2030-01-01T00:00:00Z", 7000);
  await(state().getConfigFile(kCourse));
  for (const char* created : {"/api/v1/files/88001", "/api/v1/files/88002"})
    sim().route("GET", created, [](const canvas_sim::RecordedRequest&) {
      canvas_sim::Reply gone;
      gone.status = 404;
      gone.body = R"({"errors":[{"message":"The specified resource does not exist."}]})";
      return gone;
    });
  const std::size_t timers = clock().pendingOnce();
  state().setStudentGrading(kCourse, StudentGrading("3102", kMe), "3102");
  ASSERT_TRUE(waitUntilQuiet());
  EXPECT_EQ(sim().requestsTo("/upload").size(), 2u) << "sent again once, then it waits";
  EXPECT_EQ(state().syncStatus(kCourse).text(),
            "Not saved: the uploaded file did not show on Canvas; trying again");
  EXPECT_EQ(clock().pendingOnce(), timers + 1) << "the retry waits";
}

// The shared file is deleted from the course's Files: a listing and a read by id that miss it
// are looked at again a few seconds later before it counts as deleted; then the empty
// arrangement stands until the user restores the last copy read, which goes back with this
// copy's pending changes and without undoing what a colleague set since.
TEST_F(ConfigSyncTest, ADeletedFileIsSaidAndCanBeRestored) {
  storeColleagues();
  await(state().getConfigFile(kCourse));
  EXPECT_EQ(state().syncStatus(kCourse).fileDeletions, 0u);

  sim().deleteFiles(kCourse, ConfigFile::kFileName);
  int before = notifications();
  refresh();
  EXPECT_EQ(state().syncStatus(kCourse).fileDeletions, 0u) << "not found yet";
  EXPECT_EQ(memory().students.find("3101")->graderId, kColleague);
  EXPECT_EQ(state().syncStatus(kCourse).text(), "All changes saved") << "nothing to say yet";
  clock().advance(ServerInfoNotifier::kRecheckMs);
  ASSERT_TRUE(runUntil([&] { return state().syncStatus(kCourse).fileDeletions == 1u; }));
  EXPECT_GT(notifications(), before);
  EXPECT_TRUE(state().syncStatus(kCourse).restorable);
  EXPECT_TRUE(memory().students.empty()) << "the empty arrangement stands";
  ASSERT_TRUE(waitUntilQuiet());
  EXPECT_EQ(sim().fileCount(kCourse, ConfigFile::kFileName), 0u) << "nothing sent by itself";

  // A colleague starts a new file meanwhile and takes student 3101 in it.
  sim().putFile(kCourse, ConfigFile::kFileName,
                R"({"assignments":{},"students":{"3101":{"studentId":"3101","graderId":"2413",)"
                R"("stamp":"new"}},"groups":{}})",
                "2026-12-15T09:00:00Z");
  refresh();
  state().setStudentGrading(kCourse, StudentGrading("3102", kMe), "3102");
  state().restoreDeletedFile(kCourse);
  ASSERT_TRUE(waitUntilQuiet());
  EXPECT_FALSE(state().syncStatus(kCourse).restorable);
  ConfigFile server = onServer();
  ASSERT_NE(server.assignments.find("9001"), nullptr) << "put back: nobody set it since";
  EXPECT_EQ(server.assignments.find("9001")->graderId, kColleague);
  EXPECT_EQ(server.students.find("3101")->graderId, UserId("2413"))
      << "what a colleague set since the deletion stands";
  EXPECT_EQ(server.students.find("3102")->graderId, kMe) << "our later change is kept";
  EXPECT_EQ(state().syncStatus(kCourse).text(), "All changes saved");
  EXPECT_TRUE(state().notices(kCourse).empty()) << "nothing of ours was overruled";
}

// A colleague's upload gives the file a new id; a read that meets the old one reads again
// instead of taking the 404 page for a configuration.
TEST_F(ConfigSyncTest, AReplacedFileIsReadAgain) {
  for (const char* step : {"/api/v1/files/", "/files/"}) {
    SCOPED_TRACE(step);
    storeColleagues();
    Fault gone = Fault::throttle(step, 404);
    gone.body = R"({"errors":[{"message":"The specified resource does not exist."}]})";
    gone.times = 1;
    sim().addFault(gone);
    ConfigFile read = await(state().getConfigFile(kCourse));
    EXPECT_EQ(read.students.find("3101")->graderId, kColleague);
    sim().clearFaults();
  }
}

// A copy that writes its whole stale file undoes our confirmed claims: they are back on the
// server after our next refresh. A merging colleague's deliberate release stands.
TEST_F(ConfigSyncTest, AWholeFileWriterIsUndoneAndAMergingColleagueStands) {
  storeColleagues();
  await(state().getConfigFile(kCourse));
  state().setStudentGrading(kCourse, StudentGrading("3102", kMe), "3102");
  state().setGroupGrading(kCourse, GroupGrading("7702", kMe), "7702");
  ASSERT_TRUE(waitUntilQuiet());
  ASSERT_EQ(serverGrader("3102"), kMe);

  storeColleagues("2026-12-15T09:00:00Z");  // the stale whole file, uploaded later
  refresh();
  ASSERT_TRUE(waitUntilQuiet());
  ConfigFile server = onServer();
  EXPECT_EQ(server.students.find("3102")->graderId, kMe);
  EXPECT_EQ(server.groups.find("7702")->graderId, kMe);
  EXPECT_EQ(server.students.find("3101")->graderId, kColleague);

  // A colleague running this version releases our group on purpose.
  auto copy = colleagueCopy();
  ObservedState& colleague = *copy;
  colleague.state.setGroupGrading(kCourse, GroupGrading("7702"), "7702");
  ASSERT_TRUE(runUntil([&] { return !colleague.state.uploading(); }));
  refresh();
  ASSERT_TRUE(waitUntilQuiet());
  EXPECT_FALSE(onServer().groups.find("7702")->graderId.has_value());
  EXPECT_FALSE(memory().groups.find("7702")->graderId.has_value());
  EXPECT_EQ(onServer().students.find("3102")->graderId, kMe);
}

// A colleague claimed a student after our last read; our claim on the stale view yields to
// theirs, is never counted as saved, and the user is told by name until they dismiss it.
TEST_F(ConfigSyncTest, TheFirstClaimWinsAndTheOtherIsTold) {
  await(state().getConfigFile(kCourse));
  storeColleagues();
  state().setStudentGrading(kCourse, StudentGrading("3101", kMe), "3101");
  ASSERT_TRUE(waitUntilQuiet());
  EXPECT_EQ(serverGrader("3101"), kColleague);
  EXPECT_EQ(memory().students.find("3101")->graderId, kColleague) << "the row shows theirs";
  SyncStatus status = state().syncStatus(kCourse);
  EXPECT_EQ(status.text(), "1 change not saved: a colleague's came first");
  EXPECT_EQ(status.latestNotice, "2412 claimed 3101 first; your claim was not saved.");
  EXPECT_FALSE(state().hasUnsavedChanges()) << "nothing is left to send";

  state().dismissYielded(kCourse);
  EXPECT_EQ(state().syncStatus(kCourse).text(), "All changes saved");
}

// A colleague released a student after our last read, and we claim it on the stale view
// (taking over the claim we saw): taking what nobody holds takes nothing, so ours is sent.
TEST_F(ConfigSyncTest, AClaimMeetsARelease) {
  storeColleagues();
  await(state().getConfigFile(kCourse));
  auto copy = colleagueCopy();
  ObservedState& colleague = *copy;
  colleague.state.setStudentGrading(kCourse, StudentGrading("3101"), "3101");
  ASSERT_TRUE(runUntil([&] { return !colleague.state.uploading(); }));
  ASSERT_EQ(serverGrader("3101"), std::nullopt);

  state().setStudentGrading(kCourse, StudentGrading("3101", kMe), "3101");
  ASSERT_TRUE(waitUntilQuiet());
  EXPECT_EQ(serverGrader("3101"), kMe);
  EXPECT_EQ(state().syncStatus(kCourse).text(), "All changes saved");
}

// A change that no upload could carry is kept on this computer: the next start sends it at
// once, without the course being opened, and keeps nothing once the server shows it.
TEST_F(ConfigSyncTest, AnUnsentChangeIsSentAtTheNextStart) {
  rememberTheCourseAndSignIn();
  storeColleagues();
  await(state().getConfigFile(kCourse));
  Fault refused = Fault::throttle("/api/v1/courses/118/files", 500);
  refused.method = "POST";
  sim().addFault(refused);
  state().setStudentGrading(kCourse, StudentGrading("3102", kMe), "3102");
  ASSERT_TRUE(waitUntilQuiet());
  ASSERT_TRUE(state().hasUnsavedChanges());
  sim().clearFaults();
  sim().clearRequests();

  ObservedState nextStart;
  nextStart.waitUntilLoaded();
  ASSERT_TRUE(runUntil([&] { return serverGrader("3102") == kMe; }))
      << "sent at the start, by the same rules";
  EXPECT_EQ(serverGrader("3101"), kColleague) << "the colleague's claim stays";
  EXPECT_TRUE(sim().requestsTo("/api/v1/courses/118/enrollments").empty()) << "not opened";
  ASSERT_TRUE(runUntil([&] { return !nextStart.state.uploading(); }));
  EXPECT_FALSE(nextStart.state.hasUnsavedChanges());
  EXPECT_EQ(nextStart.state.syncStatus(kCourse).text(), "All changes saved");
}

// A confirmed claim stays watched with no page open: the background read finds that a stale
// whole-file write took it away, sends it again and says so. Once the watch is over, the
// background reads stop.
TEST_F(ConfigSyncTest, AConfirmedChangeIsWatchedWithoutAPageUntilTheWatchEnds) {
  storeColleagues();
  await(state().getConfigFile(kCourse));
  state().setStudentGrading(kCourse, StudentGrading("3102", kMe), "3102");
  ASSERT_TRUE(waitUntilQuiet());
  ASSERT_EQ(serverGrader("3102"), kMe);
  ASSERT_EQ(state().syncStatus(kCourse).text(), "All changes saved");

  storeColleagues("2026-12-15T09:00:00Z");  // a stale whole file, uploaded later
  clock().advance(ServerInfoNotifier::kWatchPeriodMs);
  ASSERT_TRUE(runUntil([this] { return serverGrader("3102") == kMe; }));
  ASSERT_TRUE(waitUntilQuiet());
  ASSERT_EQ(state().notices(kCourse).size(), 1u);
  EXPECT_EQ(state().notices(kCourse)[0].text,
            "A colleague's copy replaced your claim of 3102; it was sent again.");
  EXPECT_EQ(state().syncStatus(kCourse).text(), "All changes saved") << "saved again";

  // The watch ends two minutes after the last confirmation; a read after that lets it go.
  const std::size_t readsBefore = sim().requestsTo("/api/v1/courses/118/files").size();
  clock().advance(static_cast<unsigned>(kGuardUs / 1000) + ServerInfoNotifier::kWatchPeriodMs);
  ASSERT_TRUE(runUntil([this] { return !state().busy(); }));
  EXPECT_GT(sim().requestsTo("/api/v1/courses/118/files").size(), readsBefore);
  EXPECT_EQ(clock().pending(), 0u) << "nothing left to watch: no timer";
  const std::size_t readsAfter = sim().requestsTo("/api/v1/courses/118/files").size();
  clock().advance(ServerInfoNotifier::kWatchPeriodMs * 4);
  ASSERT_TRUE(runUntil([this] { return !state().busy(); }));
  EXPECT_EQ(sim().requestsTo("/api/v1/courses/118/files").size(), readsAfter);
}

// A confirmed claim is kept on this computer with its state: after a restart the new run goes
// on watching it and mends a stale write without any page being opened.
TEST_F(ConfigSyncTest, AConfirmedChangeIsStillWatchedAfterARestart) {
  rememberTheCourseAndSignIn();
  storeColleagues();
  await(state().getConfigFile(kCourse));
  state().setStudentGrading(kCourse, StudentGrading("3102", kMe), "3102");
  ASSERT_TRUE(waitUntilQuiet());
  ASSERT_EQ(serverGrader("3102"), kMe);
  ASSERT_TRUE(runUntil([this] {
    auto kept = readSupportFile("pending-118.json");
    return kept && kept->find("\"confirmed\"") != std::string::npos;
  }));

  testing::ManualScheduler nextClock;
  ObservedState nextStart;
  nextStart.state.setScheduler(nextClock);
  nextStart.waitUntilLoaded();
  ASSERT_TRUE(runUntil([&] { return nextClock.pending() > 0; })) << "the watch goes on";
  storeColleagues("2026-12-15T09:00:00Z");
  nextClock.advance(ServerInfoNotifier::kWatchPeriodMs);
  ASSERT_TRUE(runUntil([&] { return serverGrader("3102") == kMe; }));
  ASSERT_TRUE(runUntil([&] { return !nextStart.state.busy(); }));
  EXPECT_EQ(serverGrader("3101"), kColleague);
  EXPECT_TRUE(sim().requestsTo("/api/v1/courses/118/enrollments").empty()) << "not opened";
}

// The last run left an unsent claim; this run claims another student before its start-up has
// read the keyring and the pending file. Both are kept and both are sent.
TEST_F(ConfigSyncTest, AClaimDuringStartUpKeepsTheLastRunsUnsentChanges) {
  rememberTheCourseAndSignIn();
  storeColleagues();
  PendingChanges lastRun;
  lastRun.record(ConfigFile{}, "3102", StudentGrading("3102", kMe));
  writeSupportFile("pending-118.json", compactJson(pendingChangesToJson(lastRun)));

  ObservedState nextStart;
  nextStart.state.courseInfos.set(kCourse, CourseInfo("DS"));
  nextStart.state.hostname = sim().authority();
  nextStart.state.token = sim().token();
  nextStart.state.setStudentGrading(kCourse, StudentGrading("3103", kMe), "3103");
  nextStart.waitUntilLoaded();
  ASSERT_TRUE(runUntil([&] { return serverGrader("3102") == kMe && serverGrader("3103") == kMe; }));
  EXPECT_EQ(serverGrader("3101"), kColleague);
}

// Sign Out removes what this computer keeps of every course, listed or not.
TEST_F(ConfigSyncTest, SignOutRemovesTheFilesOfEveryCourse) {
  PendingChanges other;
  other.record(ConfigFile{}, "1", StudentGrading("1", kMe));
  writeSupportFile("pending-999.json", compactJson(pendingChangesToJson(other)));
  Fault refused = Fault::throttle("/api/v1/courses/118/files", 500);
  sim().addFault(refused);
  state().setStudentGrading(kCourse, StudentGrading("3102", kMe), "3102");
  ASSERT_TRUE(runUntil([this] { return readSupportFile("pending-118.json").has_value(); }));
  await(state().signOut(false));
  ASSERT_TRUE(runUntil([this] { return !state().busy(); }));
  EXPECT_FALSE(readSupportFile("pending-118.json").has_value());
  EXPECT_FALSE(readSupportFile("pending-999.json").has_value()) << "a course not listed";
  EXPECT_FALSE(state().hasUnsavedChanges());
}

// Every step of an upload and of a refresh failing in each way: no crash, the status says what
// happened, and once the server answers again nothing is lost.
struct StepFault {
  const char* what;
  const char* method;
  const char* path;
  Fault fault;
  bool reported;  // whether the upload fails (step three's answer is not examined)
};

Fault status(int code, std::string body = "{}") {
  Fault f;
  f.status = code;
  f.body = std::move(body);
  return f;
}
Fault dropped() {
  Fault f;
  f.dropConnection = true;
  return f;
}
Fault stalled() {
  Fault f;
  f.delayMs = 2500;
  return f;
}
Fault throttledBy(int code) {
  Fault f = Fault::throttle("", code);
  return f;
}

std::vector<StepFault> stepFaults() {
  struct Step {
    const char* name;
    const char* method;
    const char* path;
    bool answerExamined;
  };
  const Step steps[] = {{"search", "GET", "/api/v1/courses/118/files", true},
                        {"record", "GET", "/api/v1/files/880", true},
                        {"download", "GET", "/files/", true},
                        {"step_one", "POST", "/api/v1/courses/118/files", true},
                        {"step_two", "POST", "/upload", true},
                        {"step_three", "GET", "/api/v1/files/88002/create_success", false}};
  struct Kind {
    const char* name;
    Fault fault;
    bool alwaysFails;
  };
  const Kind kinds[] = {
      {"500", status(500), false},
      {"401", status(401, R"({"errors":[{"message":"Invalid access token."}]})"), false},
      {"403_throttled", throttledBy(403), false},
      {"429", throttledBy(429), false},
      {"dropped", dropped(), true},
      {"stalled", stalled(), true},
      {"malformed", status(200, "{\"upload_url\":"), false}};
  std::vector<StepFault> cases;
  static std::vector<std::string> names;
  names.reserve(64);
  for (const Step& step : steps) {
    for (const Kind& kind : kinds) {
      names.push_back(std::string(step.name) + "_" + kind.name);
      cases.push_back({names.back().c_str(), step.method, step.path, kind.fault,
                       step.answerExamined || kind.alwaysFails});
    }
  }
  return cases;
}

class StepFaultTest : public ConfigSyncTest, public ::testing::WithParamInterface<StepFault> {};

TEST_P(StepFaultTest, LosesNothing) {
  storeColleagues();  // file 88000
  await(state().getConfigFile(kCourse));
  // One clean upload first (file 88001), so that the faulty upload makes file 88002.
  state().setStudentGrading(kCourse, StudentGrading("3103", kMe), "3103");
  ASSERT_TRUE(waitUntilQuiet());

  Fault fault = GetParam().fault;
  fault.method = GetParam().method;
  fault.pathPrefix = GetParam().path;
  sim().addFault(fault);
  state().setStudentGrading(kCourse, StudentGrading("3102", kMe), "3102");
  ASSERT_TRUE(waitUntilQuiet());
  if (GetParam().reported) {
    EXPECT_EQ(state().syncStatus(kCourse).state, SyncStatus::State::notSaved);
    EXPECT_EQ(state().syncStatus(kCourse).text().rfind("Not saved: ", 0), 0u);
  }
  refresh();
  ASSERT_TRUE(waitUntilQuiet());
  EXPECT_EQ(memory().students.find("3102")->graderId, kMe);

  sim().clearFaults();
  retryNow();
  ASSERT_TRUE(waitUntilQuiet());
  refresh();
  ASSERT_TRUE(waitUntilQuiet());
  ConfigFile server = onServer();
  EXPECT_EQ(server.students.find("3102")->graderId, kMe);
  EXPECT_EQ(server.students.find("3103")->graderId, kMe);
  EXPECT_EQ(server.students.find("3101")->graderId, kColleague);
  EXPECT_EQ(state().syncStatus(kCourse).text(), "All changes saved");
}

INSTANTIATE_TEST_SUITE_P(Steps, StepFaultTest, ::testing::ValuesIn(stepFaults()),
                         [](const auto& info) { return std::string(info.param.what); });

// Two copies of the program on one course, claiming, releasing and taking over the same 20
// students and arranging their own groups and assignments, with random delays on the upload
// and download steps and refreshes running; a third writer that keeps only the file format's
// members uploads a stale whole file in the middle; and now and then one copy releases a
// student that the other, on a view that has not seen the release, claims at once.
//
// Time passes on both copies' clocks, so retries fall due, background watches read and end;
// one copy's page is closed for a while. Each seed runs against a file store that keeps step
// one's type and one that keeps the file part's header.
//
// Once everything is quiet, each key's latest intention (the last change made of it, by
// either copy) is judged against the server's file: it landed; it yielded to the other copy's
// claim and its copy said so; it was saved and then replaced, and its copy said so; it was
// replaced after its watch had ended by the other copy's own later change; it yielded and
// nothing said so (wrongly reported saved); or the server holds neither copy's last choice and
// nothing said so (lost). GRADELOOM_TWO_COPY_SEEDS=N runs N seeds;
// GRADELOOM_TWO_COPY_MERGE=off measures the plain whole-file behaviour instead (reported, not
// asserted).
struct Copy {
  testing::ManualScheduler clock;
  ObservedState observed;
  int refreshing = 0;
  ServerInfoNotifier& state() { return observed.state; }
};

Task<void> refreshQuietly(Copy& copy) {
  ++copy.refreshing;
  try {
    co_await copy.state().getConfigFile(kCourse);
  } catch (...) {
    // A refresh that meets a concurrent overwrite may fail; the next one reads again.
  }
  --copy.refreshing;
}

struct TwoCopyReport {
  int keys = 0;
  int landed = 0;
  int yieldedWithMessage = 0;
  int replacedAndTold = 0;
  // Notices, in both copies, of saved changes that a stale write undid and that went again.
  int repaired = 0;
  int replacedAfterSaving = 0;
  int wronglyReportedSaved = 0;
  int lost = 0;
};

// The file as a copy that knows only the format's members writes it back.
std::string withoutStamps(const std::string& text) {
  Json file = parseJson(text);
  for (auto& [map, entries] : file.items())
    for (auto& [key, entry] : entries.items()) entry.erase(kStampMember);
  return compactJson(file);
}

class TwoCopiesTest : public ConfigSyncTest {
 protected:
  struct Intention {
    int order;
    std::string setting;
    // Whether the server's file held it at some moment (an upload wrote it).
    bool seenOnServer = false;
  };
  TwoCopyReport run(unsigned seed, bool merge, canvas_sim::Simulator::FileStore store) {
    std::mt19937 random(seed);
    sim().clearRequests();
    sim().setFileStore(store);
    auto below = [&](unsigned n) { return static_cast<unsigned>(random() % n); };
    Copy copies[2];
    const UserId graders[2] = {"2411", "2412"};
    for (Copy& copy : copies) {
      copy.observed.waitUntilLoaded();
      copy.state().setScheduler(copy.clock);
      copy.state().hostname = sim().authority();
      copy.state().token = sim().token();
      copy.state().mergeChanges = merge;
      copy.state().courseInfos.set(kCourse, CourseInfo("DS"));
    }
    const char* slowSteps[] = {"/upload", "/api/v1/courses/118/files", "/api/v1/files/",
                               "/content/"};
    // "kind:id" -> each copy's last change of it.
    std::map<std::string, std::optional<Intention>[2]> intended;
    int made = 0;  // orders the intentions
    auto claimStudent = [&](unsigned c, const std::string& id,
                            const std::optional<UserId>& grader) {
      copies[c].state().setStudentGrading(kCourse, StudentGrading(UserId(id), grader), UserId(id));
      intended["s:" + id][c] =
          Intention{++made, compactJson(StudentGrading(UserId(id), grader).toJson())};
    };
    auto settingOf = [](auto entry) {
      entry.otherMembers = nullptr;
      return compactJson(entry.toJson());
    };
    auto heldOn = [&](const ConfigFile& server, const std::string& key) {
      const std::string id = key.substr(2);
      // A student or group without an entry is held by nobody, as after a release.
      std::string held;
      if (key[0] == 's')
        held =
            settingOf(server.students.find(UserId(id)) ? *server.students.find(UserId(id))
                                                       : StudentGrading(UserId(id), std::nullopt));
      if (key[0] == 'g')
        held = settingOf(server.groups.find(GroupId(id)) ? *server.groups.find(GroupId(id))
                                                         : GroupGrading(GroupId(id), std::nullopt));
      if (key[0] == 'a' && server.assignments.find(AssignmentId(id)))
        held = settingOf(*server.assignments.find(AssignmentId(id)));
      return held;
    };
    std::string staleFile;
    for (int op = 0; op < 100; ++op) {
      unsigned c = below(2);
      ServerInfoNotifier& state = copies[c].state();
      std::optional<UserId> grader;
      if (below(2)) grader = graders[c];
      unsigned kind = below(10);
      if (kind < 6) {
        claimStudent(c, std::to_string(1000 + below(20)), grader);
      } else if (kind < 7) {
        // A release, and at once the colleague's claim on a view that has not seen it.
        std::string id = std::to_string(1000 + below(20));
        claimStudent(c, id, std::nullopt);
        claimStudent(1 - c, id, graders[1 - c]);
      } else if (kind < 8) {
        std::string id = std::to_string(7000 + 3 * c + below(3));
        state.setGroupGrading(kCourse, GroupGrading(GroupId(id), grader), GroupId(id));
        intended["g:" + id][c] =
            Intention{++made, compactJson(GroupGrading(GroupId(id), grader).toJson())};
      } else {
        std::string id = std::to_string(9000 + 2 * c + below(2));
        Grading grading = kAllGradings[below(5)];
        AssignmentGrading entry(AssignmentId(id), grading,
                                grading == Grading::single ? grader : std::nullopt);
        state.setGrading(AssignmentId(id), kCourse, entry);
        intended["a:" + id][c] = Intention{++made, compactJson(entry.toJson())};
      }
      if (below(10) < 3) {
        Fault slow = Fault::delay(slowSteps[below(4)], below(400));
        slow.times = 1;
        sim().addFault(slow);
      }
      // Each copy's page refreshes now and then; copy 1's page is closed for a while, when
      // only its background watch reads the file.
      if (op % 7 == 0) {
        for (unsigned i = 0; i < 2; ++i)
          if (i == 0 || op < 40 || op > 70) spawn(refreshQuietly(copies[i]));
      }
      // Time passes for both: retries fall due, background reads run, watches end.
      for (Copy& copy : copies) copy.clock.advance(below(2500));
      // The third writer reads the file, and uploads it again later, whole and stale.
      if (op == 35) staleFile = sim().fileContents(kCourse, ConfigFile::kFileName);
      if (op == 65 && !staleFile.empty())
        sim().putFile(kCourse, ConfigFile::kFileName, withoutStamps(staleFile),
                      "2026-12-14T09:30:00Z");
      testing::drainMainLoop(std::chrono::milliseconds(below(120)));
    }
    auto quiet = [&] {
      return runUntil(
          [&] {
            return !copies[0].state().busy() && !copies[1].state().busy() &&
                   copies[0].refreshing == 0 && copies[1].refreshing == 0;
          },
          std::chrono::seconds(60));
    };
    EXPECT_TRUE(quiet());
    sim().clearFaults();
    for (int round = 0; round < 3; ++round) {
      // Every wait over: retries go, and the watches read and end.
      for (Copy& copy : copies) copy.clock.advance(130000);
      EXPECT_TRUE(quiet());
      for (Copy& copy : copies) spawn(refreshQuietly(copy));
      EXPECT_TRUE(quiet());
    }
    for (Copy& copy : copies) EXPECT_FALSE(copy.state().hasUnsavedChanges());

    // Every file any upload wrote counts as the server's file at that moment.
    for (const auto& request : sim().requestsTo("/upload"))
      for (const auto& part : request.form)
        if (part.name == "file") {
          ConfigFile uploaded = ConfigFile::fromText(part.value);
          for (auto& [key, byCopy] : intended)
            for (auto& intention : byCopy)
              if (intention && heldOn(uploaded, key) == intention->setting)
                intention->seenOnServer = true;
        }
    ConfigFile server = onServer();
    TwoCopyReport report;
    for (const auto& [key, byCopy] : intended) {
      const std::string id = key.substr(2);
      const std::string held = heldOn(server, key);
      unsigned latest = !byCopy[0] || (byCopy[1] && byCopy[1]->order > byCopy[0]->order) ? 1 : 0;
      const std::optional<Intention>& other = byCopy[1 - latest];
      ++report.keys;
      // Messages name the item by its id here: the course has no names.
      const auto& said = copies[latest].state().notices(kCourse);
      auto told = [&](YieldedChange::How how) {
        return std::any_of(said.begin(), said.end(), [&](const SyncNotice& notice) {
          return notice.how == how && (notice.text.find(" " + id + " ") != std::string::npos ||
                                       notice.text.find(" " + id + ";") != std::string::npos);
        });
      };
      if (held == byCopy[latest]->setting) {
        ++report.landed;
      } else if (told(YieldedChange::How::cameFirst) && other && held == other->setting) {
        ++report.yieldedWithMessage;
      } else if (told(YieldedChange::How::replaced)) {
        // Saved, then changed by a later write that its copy named.
        ++report.replacedAndTold;
      } else if (other && held == other->setting && byCopy[latest]->seenOnServer) {
        // Saved; the colleague's own later change replaced it after the watch had ended, and
        // its copy shows what replaced it.
        ++report.replacedAfterSaving;
      } else if (other && held == other->setting) {
        ++report.wronglyReportedSaved;
        std::printf("not told: %s, server %s\n", key.c_str(), held.c_str());
      } else {
        ++report.lost;
        std::printf("lost %s: intended %s, server %s\n", key.c_str(),
                    byCopy[latest]->setting.c_str(), held.c_str());
      }
    }
    for (Copy& copy : copies)
      for (const SyncNotice& notice : copy.state().notices(kCourse))
        report.repaired += notice.how == YieldedChange::How::repaired;
    return report;
  }
};

TEST_F(TwoCopiesTest, EveryLatestChoiceLandsOrItsCopySaysWhy) {
  const char* seedsText = std::getenv("GRADELOOM_TWO_COPY_SEEDS");
  const char* mergeText = std::getenv("GRADELOOM_TWO_COPY_MERGE");
  unsigned seeds = seedsText ? static_cast<unsigned>(std::atoi(seedsText)) : 1;
  bool merge = !(mergeText && std::string(mergeText) == "off");
  using canvas_sim::Simulator;
  for (unsigned seed = 1; seed <= seeds; ++seed) {
    for (Simulator::FileStore store : {Simulator::FileStore::hosted, Simulator::FileStore::disk}) {
      const bool disk = store == Simulator::FileStore::disk;
      TwoCopyReport report = run(seed, merge, store);
      std::printf(
          "two copies, seed %u, %s store, merge %s: %d keys, %d landed, %d yielded with a "
          "message, %d replaced and told, %d repaired, %d replaced after saving, %d wrongly "
          "reported saved, %d lost\n",
          seed, disk ? "disk" : "hosted", merge ? "on" : "off", report.keys, report.landed,
          report.yieldedWithMessage, report.replacedAndTold, report.repaired,
          report.replacedAfterSaving, report.wronglyReportedSaved, report.lost);
      if (merge) {
        EXPECT_EQ(report.wronglyReportedSaved, 0) << "seed " << seed << (disk ? " disk" : "");
        EXPECT_EQ(report.lost, 0) << "seed " << seed << (disk ? " disk" : "");
      }
      sim().putFile(kCourse, ConfigFile::kFileName,
                    R"({"assignments":{},"students":{},"groups":{}})", "2026-12-14T09:00:00Z");
    }
  }
}

}  // namespace
}  // namespace gradeloom
