// The shared file on every kind of Canvas file store: found again after every save whatever
// type the store gave it, a listing that lags behind uploads never taken for a deletion, a
// deleted folder, and the server's own wait after throttling. Each test runs against a store
// that keeps step one's type and one that keeps the file part's header as sent.
#include <gtest/gtest.h>

#include "app/platform/http.h"
#include "tests/support/shared_file_data.h"
#include "tests/support/test_environment.h"

namespace gradeloom {
namespace {

using canvas_sim::Fault;
using canvas_sim::Json;
using canvas_sim::Simulator;
using testing::await;
using testing::ObservedState;
using testing::runUntil;

using namespace testing::shared_file;

class FileStoreTest : public testing::ConnectedFixture,
                      public ::testing::WithParamInterface<Simulator::FileStore> {
 protected:
  void SetUp() override {
    HttpClient::timeoutSeconds = 1;
    ConnectedFixture::SetUp();
    sim().setFileStore(GetParam());
    state().courseInfos.set(kCourse, CourseInfo("Data Structures (Fall)"));
  }
  void TearDown() override {
    ConnectedFixture::TearDown();
    HttpClient::timeoutSeconds = 60;
  }
  bool onDisk() const { return GetParam() == Simulator::FileStore::disk; }
  ConfigFile& memory() { return state().courseInfo(kCourse)->configFile; }
  ConfigFile onServer() {
    std::string text = sim().fileContents(kCourse, ConfigFile::kFileName);
    return text.empty() ? ConfigFile{} : ConfigFile::fromText(text);
  }
  std::optional<UserId> serverGrader(const std::string& student) {
    const ConfigFile server = onServer();
    const StudentGrading* entry = server.students.find(UserId(student));
    return entry ? entry->graderId : std::nullopt;
  }
  // The colleague's file as an older copy left it: on a Canvas that keeps files on its own
  // disk, stored with the parameter that copy sent.
  long long storeColleagues(long long folder = Simulator::kDefaultFolder) {
    return sim().putFile(kCourse, ConfigFile::kFileName, kColleagues, "2026-12-14T09:05:13Z",
                         folder, true,
                         onDisk() ? "application/json; charset=utf-8" : "application/json");
  }
  std::string storedType() {
    for (const Json& file : sim().data()["files"][kCourse])
      if (file["display_name"] == ConfigFile::kFileName) return file["content-type"];
    return "";
  }
  void refresh() {
    try {
      await(state().getConfigFile(kCourse));
    } catch (const std::exception&) {
      // What matters is checked after.
    }
  }
  std::size_t uploads() { return sim().requestsTo("/upload").size(); }
};

// Claim, refresh, restart: the file is found each time, the colleague's claims stay on the
// server, and nothing says the file was deleted.
TEST_P(FileStoreTest, TheFileIsFoundAfterEverySave) {
  storeColleagues();
  await(state().getConfigFile(kCourse));
  ASSERT_EQ(memory().students.find("3101")->graderId, kColleague) << "the old form is found";

  state().setStudentGrading(kCourse, StudentGrading("3102", kMe), "3102");
  ASSERT_TRUE(waitUntilQuiet());
  EXPECT_EQ(storedType(), "application/json") << "the type the typed listing asks for";
  for (int refreshes = 0; refreshes < 2; ++refreshes) {
    refresh();
    ASSERT_TRUE(waitUntilQuiet());
  }
  state().setStudentGrading(kCourse, StudentGrading("3103", kMe), "3103");
  ASSERT_TRUE(waitUntilQuiet());
  refresh();
  EXPECT_EQ(memory().students.find("3101")->graderId, kColleague);
  EXPECT_EQ(state().syncStatus(kCourse).text(), "All changes saved");
  EXPECT_EQ(state().syncStatus(kCourse).fileDeletions, 0u);

  auto restarted = signedInCopy(sim());
  const ConfigFile& read = restarted->state.courseInfo(kCourse)->configFile;
  ASSERT_NE(read.students.find("3103"), nullptr);
  EXPECT_EQ(read.students.find("3101")->graderId, kColleague);
  EXPECT_EQ(read.students.find("3102")->graderId, kMe);

  EXPECT_EQ(serverGrader("3101"), kColleague);
  EXPECT_EQ(serverGrader("3103"), kMe);
  EXPECT_EQ(onServer().assignments.find("9001")->graderId, kColleague);
  EXPECT_EQ(sim().fileCount(kCourse, ConfigFile::kFileName), 1u);
}

// Canvas lists files from a read replica: our own upload is missing from the listing for
// longer than a refresh. The file last read is read by its id; nothing is uploaded again and
// nothing says "deleted".
TEST_P(FileStoreTest, AListingLagLongerThanARefreshIsNoDeletion) {
  storeColleagues();
  await(state().getConfigFile(kCourse));
  sim().setListingLag(600000);
  state().setStudentGrading(kCourse, StudentGrading("3102", kMe), "3102");
  ASSERT_TRUE(waitUntilQuiet());
  ASSERT_EQ(uploads(), 1u);
  for (int refreshes = 0; refreshes < 3; ++refreshes) {
    refresh();
    ASSERT_TRUE(waitUntilQuiet());
  }
  clock().advance(ServerInfoNotifier::kRecheckMs);
  ASSERT_TRUE(runUntil([this] { return !state().busy(); }));
  EXPECT_EQ(uploads(), 1u) << "nothing uploaded as if the file were new";
  EXPECT_EQ(state().syncStatus(kCourse).fileDeletions, 0u);
  EXPECT_EQ(state().syncStatus(kCourse).text(), "All changes saved");
  EXPECT_EQ(memory().students.find("3101")->graderId, kColleague);
  EXPECT_EQ(memory().students.find("3102")->graderId, kMe);
}

// A colleague's overwrite gives the file a new id that the listing does not show yet, and the
// file last read answers 404: "not found yet", not a deletion. The recheck finds the new file.
TEST_P(FileStoreTest, AnOverwriteTheListingDoesNotShowYetIsNoDeletion) {
  storeColleagues();
  await(state().getConfigFile(kCourse));
  sim().setListingLag(300);
  long long replaced = sim().putFile(
      kCourse, ConfigFile::kFileName,
      R"({"assignments":{},"students":{"3101":{"studentId":"3101","graderId":"2413"}},"groups":{}})",
      "2026-12-15T09:00:00Z");
  const int before = notifications();
  refresh();
  EXPECT_EQ(notifications(), before) << "nothing to tell yet";
  EXPECT_EQ(memory().students.find("3101")->graderId, kColleague);
  EXPECT_EQ(state().syncStatus(kCourse).text(), "All changes saved");

  ASSERT_TRUE(runUntil([&] { return sim().listed(replaced); }));
  clock().advance(ServerInfoNotifier::kRecheckMs);
  ASSERT_TRUE(runUntil([this] { return memory().students.find("3101")->graderId == "2413"; }));
  EXPECT_EQ(state().syncStatus(kCourse).fileDeletions, 0u);
  EXPECT_EQ(uploads(), 0u);
}

// The folder of the file last read was deleted (the file was moved out first): Canvas answers
// the upload's first step 404. The upload goes to the course's default folder at once, the
// folder is forgotten, and later uploads follow the newest file.
TEST_P(FileStoreTest, ADeletedFolderTakesTheUploadToTheDefaultFolder) {
  constexpr long long kFolder = 7000;
  constexpr long long kMovedTo = 7001;
  storeColleagues(kFolder);
  await(state().getConfigFile(kCourse));
  sim().data()["files"][kCourse][0]["folder_id"] = kMovedTo;
  sim().deleteFolder(kFolder);
  state().setStudentGrading(kCourse, StudentGrading("3102", kMe), "3102");
  ASSERT_TRUE(waitUntilQuiet());
  EXPECT_EQ(serverGrader("3102"), kMe);
  EXPECT_EQ(serverGrader("3101"), kColleague);
  EXPECT_EQ(state().syncStatus(kCourse).text(), "All changes saved");

  state().setStudentGrading(kCourse, StudentGrading("3103", kMe), "3103");
  ASSERT_TRUE(waitUntilQuiet());
  std::vector<std::string> folders;
  for (const auto& r : sim().requestsTo("/api/v1/courses/118/files"))
    if (r.method == "POST") folders.push_back(r.form.size() == 4 ? r.form[3].value : "default");
  EXPECT_EQ(folders, (std::vector<std::string>{"7000", "default", "6611"}))
      << "into the folder, again without it, then into the folder of the file written";
  EXPECT_EQ(serverGrader("3103"), kMe);
  EXPECT_EQ(serverGrader("3101"), kColleague);
}

// Canvas throttles the upload and says how long to wait: the retry waits exactly that, and a
// refresh meanwhile does not start an upload early.
TEST_P(FileStoreTest, RetryAfterSetsTheWaitAndRefreshesKeepIt) {
  storeColleagues();
  await(state().getConfigFile(kCourse));
  Fault throttled = Fault::throttle("/upload", 429);
  throttled.headers = {{"Retry-After", "45"}};
  throttled.times = 1;
  sim().addFault(throttled);
  state().setStudentGrading(kCourse, StudentGrading("3102", kMe), "3102");
  ASSERT_TRUE(waitUntilQuiet());
  ASSERT_EQ(uploads(), 1u);
  EXPECT_EQ(state().syncStatus(kCourse).text(),
            "Not saved: Canvas is limiting requests for now (rate limit); trying again");

  refresh();
  ASSERT_TRUE(waitUntilQuiet());
  clock().advance(44999);
  ASSERT_TRUE(waitUntilQuiet());
  EXPECT_EQ(uploads(), 1u) << "no upload before the wait is over";
  clock().advance(1);
  ASSERT_TRUE(runUntil([this] { return serverGrader("3102") == kMe; }));
  ASSERT_TRUE(waitUntilQuiet());
  EXPECT_EQ(uploads(), 2u);
  EXPECT_EQ(state().syncStatus(kCourse).text(), "All changes saved");
}

// The read-back of our upload fails; a colleague who saw our claim releases the student. Our
// next read takes the release as theirs: the claim is not sent again, and the user is told.
TEST_P(FileStoreTest, AReleaseAfterAnUnconfirmedUploadStands) {
  storeColleagues();
  await(state().getConfigFile(kCourse));
  // The read-back's download of the new file fails.
  Fault readBack = Fault::throttle("/files/88001/download", 500);
  readBack.times = 1;
  sim().addFault(readBack);
  state().setStudentGrading(kCourse, StudentGrading("3102", kMe), "3102");
  ASSERT_TRUE(waitUntilQuiet());
  ASSERT_EQ(serverGrader("3102"), kMe);

  auto colleague = signedInCopy(sim());
  colleague->state.setStudentGrading(kCourse, StudentGrading("3102"), "3102");
  ASSERT_TRUE(runUntil([&] { return !colleague->state.uploading(); }));
  ASSERT_EQ(serverGrader("3102"), std::nullopt);

  const std::size_t before = uploads();
  refresh();
  ASSERT_TRUE(waitUntilQuiet());
  EXPECT_EQ(uploads(), before) << "the claim is not sent over the release";
  EXPECT_EQ(serverGrader("3102"), std::nullopt);
  EXPECT_FALSE(memory().students.find("3102")->graderId.has_value());
  ASSERT_EQ(state().notices(kCourse).size(), 1u);
  EXPECT_EQ(state().notices(kCourse)[0].text,
            "A colleague changed 3102 after you; your claim was replaced.");
  EXPECT_EQ(state().syncStatus(kCourse).text(), "1 change replaced by a colleague's later one");
}

INSTANTIATE_TEST_SUITE_P(Stores, FileStoreTest,
                         ::testing::Values(Simulator::FileStore::hosted,
                                           Simulator::FileStore::disk),
                         [](const auto& info) {
                           return info.param == Simulator::FileStore::disk ? "OwnDisk"
                                                                           : "HostedStore";
                         });

}  // namespace
}  // namespace gradeloom
