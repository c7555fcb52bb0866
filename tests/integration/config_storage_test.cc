#include <gtest/gtest.h>

#include "app/platform/errors.h"
#include "tests/support/test_environment.h"

namespace gradeloom {
namespace {

using canvas_sim::Fault;
using canvas_sim::Json;
using canvas_sim::RecordedRequest;
using canvas_sim::Reply;
using testing::await;
using testing::runUntil;

constexpr const char* kStored =
    R"({"assignments":{"9001":{"assignmentId":"9001","grading":"single","graderId":"2412"}},)"
    R"("students":{"3101":{"studentId":"3101","graderId":"2411"}},"groups":{}})";

class ConfigStorageTest : public testing::ConnectedFixture {
 protected:
  void SetUp() override {
    ConnectedFixture::SetUp();
    state().courseInfos.set("118", CourseInfo("Data Structures (Fall)"));
  }
  CourseInfo& course() { return *state().courseInfo("118"); }
  long long storeConfig(const std::string& contents = kStored,
                        const std::string& updatedAt = "2026-12-14T09:05:13Z") {
    return sim().putFile("118", "gradeloom_config.json", contents, updatedAt);
  }
  std::size_t downloads() { return sim().requestsTo("/content/").size(); }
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
  EXPECT_EQ(course().updatedAt->toIso8601(), "2026-12-14T09:05:13.000Z");
  ASSERT_EQ(downloads(), 1u);
  EXPECT_FALSE(sim().requestsTo("/content/").front().hasHeader("authorization"));
  auto search = sim().requestsTo("/api/v1/courses/118/files");
  ASSERT_EQ(search.size(), 1u);
  EXPECT_EQ(search[0].query, "content_types=application%2Fjson&search_term=gradeloom");
}

TEST_F(ConfigStorageTest, NoFileGivesAnEmptyConfiguration) {
  course().configFile = claimed();
  EXPECT_TRUE(await(state().getConfigFile("118")).students.empty());
  EXPECT_TRUE(course().configFile.students.empty());
  EXPECT_FALSE(course().updatedAt.has_value());
}

TEST_F(ConfigStorageTest, ANameThatDiffersInLetterCaseDoesNotMatch) {
  sim().putFile("118", "Gradeloom_config.json", kStored, "2026-12-14T09:05:13Z");
  EXPECT_TRUE(await(state().getConfigFile("118")).assignments.empty());
  EXPECT_EQ(downloads(), 0u);
}

TEST_F(ConfigStorageTest, TheFirstMatchingRecordIsUsed) {
  long long older = storeConfig(R"({"assignments":{},"students":{},"groups":{"1":{"groupId":"1"}}})");
  Json first = sim().data()["files"]["118"][0];
  long long newer = storeConfig();
  // Two records of the same name, the newer one first in the listing.
  first["id"] = older;
  sim().data()["files"]["118"].push_back(first);
  sim().data()["file_contents"][std::to_string(older)] = R"({"assignments":{},"students":{},"groups":{"1":{"groupId":"1"}}})";
  ConfigFile config = await(state().getConfigFile("118"));
  EXPECT_EQ(compactJson(config.toJson()), kStored);
  EXPECT_EQ(sim().requestsTo("/api/v1/files/").front().path, "/api/v1/files/" + std::to_string(newer));
}

TEST_F(ConfigStorageTest, FreshnessByTheServerTime) {
  storeConfig();
  await(state().getConfigFile("118"));
  await(state().getConfigFile("118"));
  EXPECT_EQ(downloads(), 2u) << "an equal time downloads again";

  course().updatedAt = DateTime::parseIso8601("2026-12-14T09:05:14Z");
  course().configFile = claimed();
  EXPECT_EQ(await(state().getConfigFile("118")), claimed()) << "a later local time keeps ours";
  EXPECT_EQ(downloads(), 2u);
}

TEST_F(ConfigStorageTest, ARecordWithoutUpdatedAtIsAFileNotFound) {
  long long id = storeConfig();
  sim().data()["files"]["118"][0].erase("updated_at");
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
  storeConfig(R"({"assignments":{"1":{"grading":"Single"}},"students":{},"groups":{}})");
  EXPECT_THROW(await(state().getConfigFile("118")), FormatError);
  EXPECT_EQ(course().configFile, claimed());
  ASSERT_TRUE(course().updatedAt.has_value());
  EXPECT_EQ(course().updatedAt->toIso8601(), "2026-12-14T09:05:13.000Z");
}

TEST_F(ConfigStorageTest, ARefusedSearchIsNotAnAbsentFile) {
  storeConfig();
  course().configFile = claimed();
  sim().addFault(Fault::throttle("/api/v1/courses/118/files"));
  EXPECT_THROW(await(state().getConfigFile("118")), ListingRefused);
  EXPECT_EQ(course().configFile, claimed());
}

TEST_F(ConfigStorageTest, AnUnknownCourseFailsBeforeAnyRequest) {
  EXPECT_THROW(await(state().getConfigFile("999")), UnknownCourse);
  EXPECT_TRUE(sim().requests().empty());
}

TEST_F(ConfigStorageTest, UploadsInThreeStepsWithTheFilePartLast) {
  course().configFile = claimed();
  await(state().setConfigFile("118"));
  auto step1 = sim().requestsTo("/api/v1/courses/118/files");
  ASSERT_EQ(step1.size(), 1u);
  EXPECT_EQ(step1[0].method, "POST");
  ASSERT_EQ(step1[0].form.size(), 3u);
  EXPECT_EQ(step1[0].form[0].name, "name");
  EXPECT_EQ(step1[0].form[0].value, "gradeloom_config.json");
  EXPECT_EQ(step1[0].form[1].name, "content_type");
  EXPECT_EQ(step1[0].form[1].value, "application/json");
  EXPECT_EQ(step1[0].form[2].name, "on_duplicate");
  EXPECT_EQ(step1[0].form[2].value, "overwrite");
  EXPECT_EQ(step1[0].header("authorization"), "Bearer " + sim().token());

  auto step2 = sim().requestsTo("/upload");
  ASSERT_EQ(step2.size(), 1u);
  EXPECT_FALSE(step2[0].hasHeader("authorization")) << "the upload host is another host";
  ASSERT_EQ(step2[0].form.size(), 3u);
  EXPECT_EQ(step2[0].form[0].name, "filename");
  EXPECT_EQ(step2[0].form[1].name, "content_type");
  EXPECT_EQ(step2[0].form[2].name, "file");
  EXPECT_EQ(step2[0].form[2].fileName, "gradeloom_config.json");
  EXPECT_EQ(step2[0].form[2].contentType, "application/json; charset=utf-8");
  EXPECT_EQ(step2[0].form[2].value, compactJson(claimed().toJson()));

  auto step3 = sim().requests().back();
  EXPECT_EQ(step3.method, "GET");
  EXPECT_NE(step3.path.find("/create_success"), std::string::npos);
  EXPECT_FALSE(step3.hasHeader("authorization"));

  // What was uploaded is what the next download brings.
  course().configFile = ConfigFile{};
  EXPECT_EQ(await(state().getConfigFile("118")), claimed());
}

TEST_F(ConfigStorageTest, ARedirectingUploadStepIsConfirmedToo) {
  sim().setUploadReply(canvas_sim::Simulator::UploadReply::redirect);
  course().configFile = claimed();
  await(state().setConfigFile("118"));
  EXPECT_EQ(sim().fileContents("118", "gradeloom_config.json"), compactJson(claimed().toJson()));
  EXPECT_NE(sim().requests().back().path.find("/create_success"), std::string::npos);
}

TEST_F(ConfigStorageTest, AnUploadReplyWithoutLocationFails) {
  sim().setUploadReply(canvas_sim::Simulator::UploadReply::createdWithoutLocation);
  EXPECT_THROW(await(state().setConfigFile("118")), HttpError);
}

TEST_F(ConfigStorageTest, NonTextUploadParamsStopBeforeStepTwo) {
  sim().route("POST", "/api/v1/courses/118/files", [this](const RecordedRequest&) {
    Reply reply;
    reply.body = Json{{"upload_url", "https://" + sim().uploadAuthority() + "/upload?token=x"},
                      {"upload_params", {{"filename", "gradeloom_config.json"}, {"size", 12}}}}
                     .dump();
    return reply;
  });
  EXPECT_THROW(await(state().setConfigFile("118")), FormatError);
  EXPECT_TRUE(sim().requestsTo("/upload").empty());
}

TEST_F(ConfigStorageTest, SettersChangeMemoryAtOnceAndUpload) {
  int before = notifications();
  state().setStudentGrading("118", StudentGrading("3101", "2411"), "3101");
  state().setGroupGrading("118", GroupGrading("7702", "2412"), "7702");
  state().setGrading("9001", "118", AssignmentGrading("9001", Grading::byStudent));
  EXPECT_EQ(notifications(), before + 3) << "each change notifies before its upload";
  EXPECT_EQ(course().configFile.students.find("3101")->graderId, std::optional<std::string>("2411"));
  std::string expected = compactJson(course().configFile.toJson());
  ASSERT_TRUE(runUntil([&] { return sim().fileContents("118", "gradeloom_config.json") == expected; }));

  // Releasing keeps the key with a null grader.
  state().setStudentGrading("118", StudentGrading("3101"), "3101");
  EXPECT_EQ(course().configFile.students.keys(), (std::vector<std::string>{"3101"}));
  ASSERT_TRUE(runUntil([&] {
    return sim().fileContents("118", "gradeloom_config.json").find(R"("3101":{"studentId":"3101","graderId":null})") !=
           std::string::npos;
  }));
}

TEST_F(ConfigStorageTest, SettersForAnUnknownCourseOnlyNotify) {
  int before = notifications();
  state().setStudentGrading("999", StudentGrading("1", "2411"), "1");
  EXPECT_EQ(notifications(), before + 1);
  testing::drainMainLoop(std::chrono::milliseconds(200));
  EXPECT_TRUE(sim().requests().empty());
  EXPECT_EQ(state().courseInfo("999"), nullptr);
}

}  // namespace
}  // namespace gradeloom

namespace gradeloom {
namespace {

class ConfigRaceTest : public testing::ConnectedFixture {};

TEST_F(ConfigRaceTest, ARefreshDuringAnUploadDoesNotDropTheChange) {
  state().courseInfos.set("118", CourseInfo("DS"));
  sim().putFile("118", "gradeloom_config.json", kStored, "2026-12-14T09:05:13Z");
  await(state().getConfigFile("118"));
  Fault slowUpload = Fault::delay("/api/v1/courses/118/files", 400);
  slowUpload.method = "POST";
  sim().addFault(slowUpload);

  state().setStudentGrading("118", StudentGrading("3102", "2411"), "3102");
  // The periodic refresh completes while the upload's first step is still waiting.
  await(state().getConfigFile("118"));
  EXPECT_NE(state().courseInfo("118")->configFile.students.find("3102"), nullptr);

  ASSERT_TRUE(runUntil([&] {
    return sim().fileContents("118", "gradeloom_config.json").find("\"3102\"") != std::string::npos;
  }));
  // Once the upload is done, refreshes apply again.
  testing::drainMainLoop();
  sim().putFile("118", "gradeloom_config.json", kStored, "2026-12-15T10:00:00Z");
  await(state().getConfigFile("118"));
  EXPECT_EQ(state().courseInfo("118")->configFile.students.find("3102"), nullptr);
}

}  // namespace
}  // namespace gradeloom

namespace gradeloom {
namespace {

TEST_F(ConfigRaceTest, UploadsOfOneCourseLandInTheOrderTheyStarted) {
  state().courseInfos.set("118", CourseInfo("DS"));
  Fault slowFirstUpload = Fault::delay("/upload", 400);
  slowFirstUpload.times = 1;
  sim().addFault(slowFirstUpload);

  state().setStudentGrading("118", StudentGrading("3101", "2411"), "3101");
  state().setStudentGrading("118", StudentGrading("3102", "2412"), "3102");
  std::string latest = compactJson(state().courseInfo("118")->configFile.toJson());
  ASSERT_TRUE(runUntil([&] { return sim().requestsTo("/api/v1/files/").size() == 2; }));
  testing::drainMainLoop(std::chrono::milliseconds(100));
  EXPECT_EQ(sim().fileContents("118", "gradeloom_config.json"), latest)
      << "the slow first upload must not land after the second";
  auto uploads = sim().requestsTo("/upload");
  ASSERT_EQ(uploads.size(), 2u);
  EXPECT_EQ(uploads[1].form.back().value, latest);
}

}  // namespace
}  // namespace gradeloom
