/*
 * Runs the app's state object against a simulated Canvas server and follows course 118's grading
 * configuration between memory and the shared file. A test seeds the simulator, calls a setter or
 * getConfigFile, then compares the course in memory, the simulator's file and the recorded
 * requests. Reads go through a listing, a file record and a download. Setters change memory before
 * they return and upload in the background, so a test has to wait with waitUntilQuiet before it
 * looks at the server. Faults and reply modes set on the simulator decide which step goes wrong.
 */
#include <gtest/gtest.h>

#include "app/platform/errors.h"
#include "app/platform/http.h"
#include "app/platform/lifetime.h"
#include "app/state/canvas_api/canvas_errors.h"
#include "tests/support/id_texts.h"
#include "tests/support/test_environment.h"

namespace gradeloom {
namespace {

using canvas_sim::Fault;
using canvas_sim::Json;
using canvas_sim::RecordedRequest;
using canvas_sim::Reply;
using testing::await;
using testing::runUntil;

// Written without spaces and in the member order that toJson gives, because tests compare it as
// text with compactJson output.
constexpr const char* kStored =
    R"({"assignments":{"9001":{"assignmentId":"9001","grading":"single","graderId":"2412"}},)"
    R"("students":{"3101":{"studentId":"3101","graderId":"2411"}},"groups":{}})";

class ConfigStorageTest : public testing::ConnectedFixture {
 protected:
  void SetUp() override {
    ConnectedFixture::SetUp();
    // The course has to be known before a test starts: for an unknown id getConfigFile throws
    // UnknownCourse and the setters send nothing.
    state().courseInfos.set("118", CourseInfo("Data Structures (Fall)"));
  }
  CourseInfo& course() { return *state().courseInfo("118"); }
  // Returns the id of the stored file, which is its key in the simulator's file_contents and the
  // last part of its /api/v1/files/ path.
  long long storeConfig(const std::string& contents = kStored,
                        const std::string& updatedAt = "2026-12-14T09:05:13Z") {
    return sim().putFile("118", "gradeloom_config.json", contents, updatedAt);
  }
  // Counts over the whole test so far, so a later expectation includes the earlier downloads.
  std::size_t downloads() { return sim().requestsTo("/content/").size(); }
  // The listing and the first upload step share one path and differ only in method, so the GET
  // requests have to be left out.
  std::vector<RecordedRequest> posts(const std::string& path) {
    std::vector<RecordedRequest> out;
    for (const auto& r : sim().requestsTo(path))
      if (r.method == "POST") out.push_back(r);
    return out;
  }
  // What an upload of claimed() looks like once its stamps are removed. Uploaded entries carry
  // stamps, so a comparison goes through withoutStamps.
  static constexpr const char* kClaimedText =
      R"({"assignments":{},"students":{"1":{"studentId":"1","graderId":"2411"}},"groups":{}})";
  // Put into memory before a read to show what the read did: it is gone after a read that finds no
  // file and still there after one that fails.
  ConfigFile claimed() {
    ConfigFile config;
    config.students.set("1", StudentGrading("1", "2411"));
    return config;
  }
};

TEST_F(ConfigStorageTest, DownloadsTheSharedFileWithoutSendingTheTokenElsewhere) {
  storeConfig();
  ConfigFile config = await(state().getConfigFile("118"));
  EXPECT_EQ(compactJson(config.toJson()), kStored);
  EXPECT_EQ(course().configFile, config);
  // The stored time has no fraction, but toIso8601 writes milliseconds, so 09:05:13Z comes back as
  // 09:05:13.000Z.
  EXPECT_EQ(course().updatedAt->toIso8601(), "2026-12-14T09:05:13.000Z");
  // Fatal on purpose: front() on an empty list below would be undefined behaviour.
  ASSERT_EQ(downloads(), 1u);
  EXPECT_FALSE(sim().requestsTo("/content/").front().hasHeader("authorization"));
  auto search = sim().requestsTo("/api/v1/courses/118/files");
  ASSERT_EQ(search.size(), 1u);
  // The search term is only the beginning of the file name, so a listing may hold other files and
  // the exact name still has to be compared afterwards.
  EXPECT_EQ(search[0].query, "content_types=application%2Fjson&search_term=gradeloom");
}

TEST_F(ConfigStorageTest, NoFileGivesAnEmptyConfiguration) {
  // Memory starts with a claim, so that an empty result shows a replacement and not merely a
  // configuration that was never filled.
  course().configFile = claimed();
  EXPECT_TRUE(await(state().getConfigFile("118")).students.empty());
  EXPECT_TRUE(course().configFile.students.empty());
  EXPECT_FALSE(course().updatedAt.has_value());
}

TEST_F(ConfigStorageTest, ANameThatDiffersInLetterCaseDoesNotMatch) {
  sim().putFile("118", "Gradeloom_config.json", kStored, "2026-12-14T09:05:13Z");
  EXPECT_TRUE(await(state().getConfigFile("118")).assignments.empty());
  // The outcome equals that of a missing file, and the zero shows that the other file's body was
  // not even fetched.
  EXPECT_EQ(downloads(), 0u);
}

TEST_F(ConfigStorageTest, TheNewestMatchingRecordIsUsed) {
  long long older =
      storeConfig(R"({"assignments":{},"students":{},"groups":{"1":{"groupId":"1"}}})");
  // Copied out as a value now, because the second storeConfig puts a new record in the place of
  // this one.
  Json first = sim().data()["files"]["118"][0];
  long long newer = storeConfig();
  // Two records of the same name, the newer one first in the listing.
  first["id"] = older;
  sim().data()["files"]["118"].push_back(first);
  // The older record gets a readable body too. Choosing it would then give a configuration with
  // group 1 and fail the comparison, instead of failing in the download.
  sim().data()["file_contents"][std::to_string(older)] =
      R"({"assignments":{},"students":{},"groups":{"1":{"groupId":"1"}}})";
  ConfigFile config = await(state().getConfigFile("118"));
  EXPECT_EQ(compactJson(config.toJson()), kStored);
  EXPECT_EQ(sim().requestsTo("/api/v1/files/").front().path,
            "/api/v1/files/" + std::to_string(newer));
}

TEST_F(ConfigStorageTest, FreshnessByTheServerTime) {
  long long id = storeConfig();
  await(state().getConfigFile("118"));
  // The first read had no time to compare with; this one compares 09:05:13 with 09:05:13. Only a
  // server time earlier than the one held saves the download.
  await(state().getConfigFile("118"));
  EXPECT_EQ(downloads(), 2u) << "an equal time downloads again";

  // A stored time later than the server's keeps the copy read before, without a download.
  course().updatedAt = DateTime::parseIso8601("2026-12-14T09:05:14Z");
  // The body changes under the same id, so getting kStored back proves that the answer came from
  // memory.
  sim().data()["file_contents"][std::to_string(id)] =
      R"({"assignments":{},"students":{},"groups":{}})";
  EXPECT_EQ(compactJson(await(state().getConfigFile("118")).toJson()), kStored);
  EXPECT_EQ(downloads(), 2u);

  // Another file (a colleague's upload makes a new one) is read whatever its time says.
  storeConfig(R"({"assignments":{},"students":{},"groups":{}})", "2026-12-14T09:05:13Z");
  // The new file's time, 09:05:13, is a second before the 09:05:14 set above. A rule that looked
  // at time alone would skip it; the changed id is what forces the read.
  EXPECT_TRUE(await(state().getConfigFile("118")).students.empty());
  EXPECT_EQ(downloads(), 3u);
}

TEST_F(ConfigStorageTest, ARecordWithoutUpdatedAtIsAFileNotFound) {
  long long id = storeConfig();
  sim().data()["files"]["118"][0].erase("updated_at");
  // A plain try block instead of EXPECT_THROW, since the exception's name member is checked too.
  // FAIL returns from the test, so a missing exception cannot pass unnoticed.
  try {
    await(state().getConfigFile("118"));
    FAIL() << "expected FileNotFound";
  } catch (const FileNotFound& e) {
    EXPECT_EQ(e.name, "gradeloom_config.json");
  }
  (void)id;
  EXPECT_EQ(downloads(), 0u);
}

TEST_F(ConfigStorageTest, ABadBodyKeepsTheConfigurationButAdvancesTheTime) {
  course().configFile = claimed();
  // Valid JSON, but not a valid configuration: the entry has "Single" where the format writes
  // "single", and no assignmentId.
  storeConfig(R"({"assignments":{"1":{"grading":"Single"}},"students":{},"groups":{}})");
  EXPECT_THROW(await(state().getConfigFile("118")), FormatError);
  // The parsed configuration replaces the old one only after parsing succeeds, while the server's
  // time is taken over before that. Since an equal time downloads again, the advanced time does
  // not keep a later read from fetching the file.
  EXPECT_EQ(course().configFile, claimed());
  ASSERT_TRUE(course().updatedAt.has_value());
  EXPECT_EQ(course().updatedAt->toIso8601(), "2026-12-14T09:05:13.000Z");
}

// A file whose record claims a small size but whose download is huge is refused without being
// held whole, and what is shown stays.
TEST_F(ConfigStorageTest, ADownloadPastTheLimitIsRefused) {
  storeConfig();
  course().configFile = claimed();
  Fault huge;
  huge.method = "GET";
  // A prefix, so it meets the download address but not the record under /api/v1/files/, which
  // still answers normally.
  huge.pathPrefix = "/files/";
  huge.status = 200;
  // The text around the filler adds 13 and 2 characters, which makes the body kMaxBytes + 15 long.
  // It is well-formed JSON, so the refusal comes from its size and not from a syntax error.
  huge.body = "{\"students\":\"" + std::string(ConfigFile::kMaxBytes, 'x') + "\"}";
  sim().addFault(huge);
  EXPECT_THROW(await(state().getConfigFile("118")), BodyTooLarge);
  EXPECT_EQ(course().configFile, claimed());
}

TEST_F(ConfigStorageTest, ARefusedSearchIsNotAnAbsentFile) {
  storeConfig();
  course().configFile = claimed();
  // Taking this refusal for an empty listing would clear the claim in memory, as happens when
  // there really is no file.
  sim().addFault(Fault::throttle("/api/v1/courses/118/files"));
  EXPECT_THROW(await(state().getConfigFile("118")), ListingRefused);
  EXPECT_EQ(course().configFile, claimed());
}

TEST_F(ConfigStorageTest, AnUnknownCourseFailsBeforeAnyRequest) {
  EXPECT_THROW(await(state().getConfigFile("999")), UnknownCourse);
  // The course is looked up before the listing is requested, so the failure costs no traffic.
  EXPECT_TRUE(sim().requests().empty());
}

TEST_F(ConfigStorageTest, UploadsInThreeStepsWithTheFilePartLast) {
  state().setStudentGrading("118", StudentGrading("1", "2411"), "1");
  // The upload runs in the background after the setter returns; the recorded requests are complete
  // only once all is quiet.
  ASSERT_TRUE(waitUntilQuiet());
  auto step1 = posts("/api/v1/courses/118/files");
  ASSERT_EQ(step1.size(), 1u);
  EXPECT_EQ(step1[0].method, "POST");
  ASSERT_EQ(step1[0].form.size(), 3u);
  EXPECT_EQ(step1[0].form[0].name, "name");
  EXPECT_EQ(step1[0].form[0].value, "gradeloom_config.json");
  EXPECT_EQ(step1[0].form[1].name, "content_type");
  EXPECT_EQ(step1[0].form[1].value, "application/json");
  EXPECT_EQ(step1[0].form[2].name, "on_duplicate");
  // With overwrite, Canvas replaces a file of the same name instead of storing the new one beside
  // it under a changed name.
  EXPECT_EQ(step1[0].form[2].value, "overwrite");
  EXPECT_EQ(step1[0].header("authorization"), "Bearer " + sim().token());

  auto step2 = sim().requestsTo("/upload");
  ASSERT_EQ(step2.size(), 1u);
  EXPECT_FALSE(step2[0].hasHeader("authorization")) << "the upload host is another host";
  // The size is asserted before the parts are indexed. Order matters here: the fields that step
  // one's reply asked for go first, and Canvas expects the file after them.
  ASSERT_EQ(step2[0].form.size(), 3u);
  EXPECT_EQ(step2[0].form[0].name, "filename");
  EXPECT_EQ(step2[0].form[1].name, "content_type");
  EXPECT_EQ(step2[0].form[2].name, "file");
  EXPECT_EQ(step2[0].form[2].fileName, "gradeloom_config.json");
  EXPECT_EQ(step2[0].form[2].contentType, "application/json")
      << "no parameter: Canvas stores it as sent";
  EXPECT_EQ(testing::withoutStamps(step2[0].form[2].value), kClaimedText);

  // No file was stored beforehand, so this upload creates the simulator's first one, with id
  // 88000.
  auto step3 = sim().requestsTo("/api/v1/files/88000/create_success");
  ASSERT_EQ(step3.size(), 1u);
  EXPECT_EQ(step3[0].method, "GET");
  EXPECT_EQ(step3[0].header("authorization"), "Bearer " + sim().token())
      << "the confirmation is on the Canvas host";

  // What was uploaded is what the next download brings.
  EXPECT_EQ(testing::withoutStamps(compactJson(await(state().getConfigFile("118")).toJson())),
            kClaimedText);
  EXPECT_EQ(state().syncStatus("118").text(), "All changes saved");
}

TEST_F(ConfigStorageTest, ARedirectingUploadStepIsConfirmedToo) {
  sim().setUploadReply(canvas_sim::Simulator::UploadReply::redirect);
  state().setStudentGrading("118", StudentGrading("1", "2411"), "1");
  ASSERT_TRUE(waitUntilQuiet());
  EXPECT_EQ(testing::withoutStamps(sim().fileContents("118", "gradeloom_config.json")),
            kClaimedText);
  // Exactly one request: the redirect must be neither left unfollowed nor confirmed a second time.
  EXPECT_EQ(sim().requestsTo("/api/v1/files/88000/create_success").size(), 1u);
}

// Canvas's current file store: 201 with the new file's record and a "Location" of its record on
// the Canvas host, which answers only with the token. The read-back reads that file by its id.
TEST_F(ConfigStorageTest, AStepThreeOnTheCanvasHostGetsTheTokenAndIsChecked) {
  sim().setUploadReply(canvas_sim::Simulator::UploadReply::createdWithFileLocation);
  state().setStudentGrading("118", StudentGrading("1", "2411"), "1");
  ASSERT_TRUE(waitUntilQuiet());
  EXPECT_EQ(state().syncStatus("118").text(), "All changes saved");
  EXPECT_EQ(testing::withoutStamps(sim().fileContents("118", "gradeloom_config.json")),
            kClaimedText);
  std::vector<RecordedRequest> records;
  // The update that locks the file is a PUT to the same path, so only the GET requests are
  // counted.
  for (const auto& r : sim().requestsTo("/api/v1/files/88000"))
    if (r.method == "GET") records.push_back(r);
  ASSERT_EQ(records.size(), 2u) << "step three, then the read-back by id";
  EXPECT_EQ(records[0].header("authorization"), "Bearer " + sim().token());

  // A step three that fails is a failed upload.
  canvas_sim::Fault gone = canvas_sim::Fault::throttle("/api/v1/files/88001", 404);
  // The second upload creates file 88001. The body is replaced by a not-found answer, so that the
  // fault stands for a missing record and not for rate limiting.
  gone.body = R"({"errors":[{"message":"The specified resource does not exist."}]})";
  sim().addFault(gone);
  state().setStudentGrading("118", StudentGrading("2", "2411"), "2");
  ASSERT_TRUE(waitUntilQuiet());
  // Step two was answered as before, yet without a confirmed record the change counts as not
  // saved.
  EXPECT_EQ(state().syncStatus("118").state, SyncStatus::State::notSaved);
}

// Without a Location there is no address for step three. The upload then fails, and no
// confirmation address is made up.
TEST_F(ConfigStorageTest, AnUploadReplyWithoutLocationFails) {
  sim().setUploadReply(canvas_sim::Simulator::UploadReply::createdWithoutLocation);
  state().setStudentGrading("118", StudentGrading("1", "2411"), "1");
  ASSERT_TRUE(waitUntilQuiet());
  EXPECT_EQ(state().syncStatus("118").state, SyncStatus::State::notSaved);
  EXPECT_TRUE(sim().requestsTo("/api/v1/files/88000/create_success").empty());
}

TEST_F(ConfigStorageTest, NonTextUploadParamsStopBeforeStepTwo) {
  sim().route("POST", "/api/v1/courses/118/files", [this](const RecordedRequest&) {
    Reply reply;
    // The numeric size is what stops the upload, since form fields have to be text. The address is
    // a working one on the upload host, so a step two sent by mistake would be recorded and caught
    // below.
    reply.body = Json{{"upload_url", "https://" + sim().uploadAuthority() + "/upload?token=x"},
                      {"upload_params", {{"filename", "gradeloom_config.json"}, {"size", 12}}}}
                     .dump();
    return reply;
  });
  state().setStudentGrading("118", StudentGrading("1", "2411"), "1");
  ASSERT_TRUE(waitUntilQuiet());
  EXPECT_EQ(state().syncStatus("118").state, SyncStatus::State::notSaved);
  EXPECT_TRUE(sim().requestsTo("/upload").empty());
}

TEST_F(ConfigStorageTest, SettersChangeMemoryAtOnceAndUpload) {
  int before = notifications();
  state().setStudentGrading("118", StudentGrading("3101", "2411"), "3101");
  state().setGroupGrading("118", GroupGrading("7702", "2412"), "7702");
  // The assignment id comes before the course id here, the reverse of the student and group
  // setters.
  state().setGrading("9001", "118", AssignmentGrading("9001", Grading::byStudent));
  EXPECT_EQ(notifications(), before + 3) << "each change notifies before its upload";
  EXPECT_EQ(course().configFile.students.find("3101")->graderId, std::optional<UserId>("2411"));
  EXPECT_EQ(state().syncStatus("118").text(), "Saving…");
  // Three different entries are waiting, so three changes are counted, even though a single file
  // carries them all.
  EXPECT_EQ(state().syncStatus("118").unsavedChanges, 3u);
  ASSERT_TRUE(waitUntilQuiet());
  // An assignment graded by student has no grader of its own, which the file shows as an explicit
  // null.
  EXPECT_EQ(
      testing::withoutStamps(sim().fileContents("118", "gradeloom_config.json")),
      R"({"assignments":{"9001":{"assignmentId":"9001","grading":"byStudent","graderId":null}},)"
      R"("students":{"3101":{"studentId":"3101","graderId":"2411"}},)"
      R"("groups":{"7702":{"groupId":"7702","graderId":"2412"}}})");

  // Releasing keeps the key with a null grader.
  state().setStudentGrading("118", StudentGrading("3101"), "3101");
  EXPECT_EQ(course().configFile.students.keys(), (std::vector<std::string>{"3101"}));
  ASSERT_TRUE(waitUntilQuiet());
  EXPECT_NE(testing::withoutStamps(sim().fileContents("118", "gradeloom_config.json"))
                .find(R"("3101":{"studentId":"3101","graderId":null})"),
            std::string::npos);
}

// The shared file is for staff: the first upload locks it (students can neither list nor open
// it); a colleague's overwrite keeps the lock without a second update.
TEST_F(ConfigStorageTest, TheSharedFileIsLockedForStudents) {
  // Asks the simulator anew on each call, so the counts cover the whole test. Reads of file
  // records use the same paths and are filtered out.
  auto puts = [this] {
    std::vector<RecordedRequest> out;
    for (const auto& r : sim().requestsTo("/api/v1/files/"))
      if (r.method == "PUT") out.push_back(r);
    return out;
  };
  state().setStudentGrading("118", StudentGrading("1", "2411"), "1");
  ASSERT_TRUE(waitUntilQuiet());
  ASSERT_EQ(puts().size(), 1u);
  EXPECT_EQ(puts()[0].path, "/api/v1/files/88000");
  ASSERT_EQ(puts()[0].form.size(), 1u);
  EXPECT_EQ(puts()[0].form[0].name, "locked");
  EXPECT_EQ(puts()[0].form[0].value, "true");
  EXPECT_EQ(puts()[0].header("authorization"), "Bearer " + sim().token());
  EXPECT_TRUE(sim().data()["files"]["118"][0]["locked"].get<bool>());
  EXPECT_EQ(state().syncStatus("118").text(), "All changes saved");

  // A colleague's upload replaces the file: Canvas carries the lock over; ours needs no update.
  storeConfig(kStored, "2026-12-16T09:00:00Z");
  EXPECT_TRUE(sim().data()["files"]["118"][0]["locked"].get<bool>());
  // This upload replaces the colleague's file, which is already locked, so the lock is inherited
  // and the count of updates stays at one.
  state().setStudentGrading("118", StudentGrading("2", "2411"), "2");
  ASSERT_TRUE(waitUntilQuiet());
  EXPECT_EQ(puts().size(), 1u) << "no second update";
  EXPECT_TRUE(sim().data()["files"]["118"][0]["locked"].get<bool>());

  // A student lists the course's files and does not see it, and cannot open it by address.
  HttpClient http;
  const std::string student = "Bearer " + sim().studentToken();
  HttpResponse listing = testing::await(
      http.get(HttpRequest{"https://" + sim().authority() + "/api/v1/courses/118/files",
                           {{"Authorization", student}},
                           sim().authority()}));
  ASSERT_EQ(listing.status, 200);
  // Status 200 with an empty list: the file is hidden from the student, and the listing itself is
  // not refused.
  EXPECT_EQ(listing.body, "[]");
  const std::string url = sim().data()["files"]["118"][0]["url"];
  HttpResponse download =
      testing::await(http.get(HttpRequest{url, {{"Authorization", student}}, sim().authority()}));
  EXPECT_NE(download.status, 200);
}

// A TA without the right to change files: the lock is refused, the change is saved all the
// same, and the course says what a teacher can do.
TEST_F(ConfigStorageTest, ARefusedLockLeavesTheChangeSavedAndSaysSo) {
  int tokenRefusals = 0;
  // Declared after tokenRefusals and so destroyed before it, since the handler kept here writes to
  // that counter.
  Lifetime connections;
  connections.keep(state().onTokenRefused([&] { ++tokenRefusals; }));
  sim().setFileUpdatesAllowed(false);
  state().setStudentGrading("118", StudentGrading("1", "2411"), "1");
  ASSERT_TRUE(waitUntilQuiet());
  EXPECT_EQ(tokenRefusals, 0) << "a right refused (401) is no refused token";
  EXPECT_EQ(testing::withoutStamps(sim().fileContents("118", "gradeloom_config.json")),
            kClaimedText);
  EXPECT_FALSE(state().hasUnsavedChanges());
  SyncStatus status = state().syncStatus("118");
  EXPECT_EQ(status.state, SyncStatus::State::saved);
  EXPECT_TRUE(status.visibleToStudents);
  EXPECT_EQ(status.text(), std::string("All changes saved · ") + kVisibleToStudents);

  // Once the right is given, the next upload locks the file and the notice goes.
  sim().setFileUpdatesAllowed(true);
  // It takes another change to get the file locked, because the lock is tried as part of an
  // upload.
  state().setStudentGrading("118", StudentGrading("2", "2411"), "2");
  ASSERT_TRUE(waitUntilQuiet());
  EXPECT_EQ(state().syncStatus("118").text(), "All changes saved");
  EXPECT_TRUE(sim().data()["files"]["118"][0]["locked"].get<bool>());

  // A token refused is still told.
  state().token = "revoked";
  state().setStudentGrading("118", StudentGrading("3", "2411"), "3");
  ASSERT_TRUE(testing::runUntil([&] { return tokenRefusals > 0; }));
  // The valid token has to be back before the refresh, which would otherwise be refused as well.
  state().token = sim().token();
  testing::await(state().getConfigFile("118"));  // a refresh tries a refused change again
  ASSERT_TRUE(waitUntilQuiet());
  EXPECT_FALSE(state().hasUnsavedChanges());
}

// A file a blueprint course locks: Canvas saves an upload beside it under another name. The
// change is never called saved, the status says what a teacher can do, the copy is removed
// (or named, where the member may not delete files), no further copies are made, and once the
// file is unlocked the next load sends the change.
class BlueprintLockedTest : public ConfigStorageTest, public ::testing::WithParamInterface<bool> {};

TEST_P(BlueprintLockedTest, ABlueprintLockedFileIsSaidAndNotCopiedAgain) {
  const bool mayDelete = GetParam();
  sim().setFileDeletesAllowed(mayDelete);
  bool tokenRefused = false;
  sigc::connection refusals = state().onTokenRefused([&] { tokenRefused = true; });
  // This first upload creates the file; only then is there something for the blueprint to lock.
  state().setStudentGrading("118", StudentGrading("1", "2411"), "1");
  ASSERT_TRUE(waitUntilQuiet());
  sim().setBlueprintLocked("118", "gradeloom_config.json", true);
  state().setStudentGrading("118", StudentGrading("2", "2411"), "2");
  ASSERT_TRUE(waitUntilQuiet());
  const SyncStatus status = state().syncStatus("118");
  EXPECT_EQ(status.state, SyncStatus::State::notSaved);
  EXPECT_NE(status.reason.find("locked by a blueprint course"), std::string::npos) << status.reason;
  // Compares two truth values: the reason names the copy exactly when it could not be deleted.
  // With mayDelete true both sides are false; with mayDelete false both are true.
  EXPECT_EQ(status.reason.find("gradeloom_config-1.json") != std::string::npos, !mayDelete)
      << status.reason;
  EXPECT_EQ(sim().fileCount("118", "gradeloom_config-1.json"), mayDelete ? 0u : 1u);
  EXPECT_TRUE(state().hasUnsavedChanges());
  EXPECT_FALSE(tokenRefused) << "a refused deletion is no refused token";
  // The handler writes to a local variable, and the refreshes below are not part of what it
  // checks.
  refusals.disconnect();

  // A refresh and time passing make no other copy.
  testing::await(state().getConfigFile("118"));
  // Ten minutes in milliseconds, 600000, so that a retry still waiting on the clock would fall due
  // and could make a second copy.
  clock().advance(10 * 60 * 1000);
  ASSERT_TRUE(waitUntilQuiet());
  std::vector<std::string> names;
  for (const Json& file : sim().data()["files"]["118"])
    names.push_back(file["display_name"].get<std::string>());
  EXPECT_EQ(std::count(names.begin(), names.end(), "gradeloom_config-2.json"), 0);
  EXPECT_TRUE(state().hasUnsavedChanges());

  sim().setBlueprintLocked("118", "gradeloom_config.json", false);
  testing::await(state().populateCourse("118"));
  // Waits for the change to be gone first, since the upload starts only as a result of the load;
  // the quiet check then covers what follows the upload.
  ASSERT_TRUE(testing::runUntil([&] { return !state().hasUnsavedChanges(); }));
  ASSERT_TRUE(waitUntilQuiet());
  // Student 2 is the change that the lock held back; student 1 was in the file before and would
  // prove nothing.
  EXPECT_NE(sim().fileContents("118", "gradeloom_config.json").find("\"studentId\":\"2\""),
            std::string::npos);
}

// Bool() supplies false and true, so the test runs once without and once with the right to delete
// files.
INSTANTIATE_TEST_SUITE_P(MayDeleteFiles, BlueprintLockedTest, ::testing::Bool());

TEST_F(ConfigStorageTest, SettersForAnUnknownCourseOnlyNotify) {
  int before = notifications();
  state().setStudentGrading("999", StudentGrading("1", "2411"), "1");
  EXPECT_EQ(notifications(), before + 1);
  // An upload would start from the main loop after the setter returns, so the loop runs for 200 ms
  // to let a wrongly sent request show itself.
  testing::drainMainLoop(std::chrono::milliseconds(200));
  EXPECT_TRUE(sim().requests().empty());
  // The setter must not create an entry for a course it does not know.
  EXPECT_EQ(state().courseInfo("999"), nullptr);
}

}  // namespace
}  // namespace gradeloom
