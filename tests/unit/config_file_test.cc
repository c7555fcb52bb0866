/*
 * Checks how the shared configuration is written, read back and picked out of a file listing.
 * Reading is lenient about absent or null settings and about members it does not know, which are
 * carried along and written again, but a wrong type or an unknown grading name fails the whole
 * file. Round trips compare whole ConfigFile values, while exact texts pin the order of members.
 * The last test covers the choice among several records that match the configuration's name.
 */
#include "app/state/config/config_file.h"

#include <gtest/gtest.h>

#include "app/platform/errors.h"
#include "app/state/course/student_group_filter.h"
#include "app/state/sync/config_replies.h"

namespace gradeloom {
namespace {

TEST(ConfigFile, WritesCompactJsonInMapOrderWithTextIds) {
  ConfigFile config;
  config.assignments.set("9010", AssignmentGrading("9010", Grading::byGroup));
  config.assignments.set("9001", AssignmentGrading("9001", Grading::single, "2411"));
  config.students.set("3101", StudentGrading("3101", "2411"));
  config.students.set("3102", StudentGrading("3102"));
  config.groups.set("7702", GroupGrading("7702", "2412"));
  // Insertion order is kept: 9010 was set before 9001 and is written first, so nothing sorts the
  // keys. An entry repeats its key as an id, and a missing grader is written as an explicit null.
  EXPECT_EQ(compactJson(config.toJson()),
            R"({"assignments":{"9010":{"assignmentId":"9010","grading":"byGroup","graderId":null},)"
            R"("9001":{"assignmentId":"9001","grading":"single","graderId":"2411"}},)"
            R"("students":{"3101":{"studentId":"3101","graderId":"2411"},)"
            R"("3102":{"studentId":"3102","graderId":null}},)"
            R"("groups":{"7702":{"groupId":"7702","graderId":"2412"}}})");
  EXPECT_EQ(ConfigFile::fromJson(config.toJson()), config);
  EXPECT_EQ(compactJson(ConfigFile{}.toJson()), R"({"assignments":{},"students":{},"groups":{}})");
}

TEST(ConfigFile, ReadsLeniently) {
  ConfigFile config = ConfigFile::fromJson(parseJson(R"({
    "groups": {"5": {"groupId": 5}},
    "students": {"17": {"studentId": "17", "graderId": 17, "extra": 1}},
    "assignments": {"1": {"assignmentId": "1"}, "2": {"grading": null, "graderId": null},
                    "3": {"assignmentId": "3", "grading": "byStudent"}},
    "other": true})"));
  // Members unknown at the top level are gathered here; those inside an entry, such as "extra"
  // below, stay with that entry.
  EXPECT_EQ(config.otherMembers, parseJson(R"({"other":true})"));
  EXPECT_EQ(config.assignments.find("1")->grading, Grading::undefined);
  EXPECT_EQ(config.assignments.find("2")->grading, Grading::undefined);
  // The map key "2" is not used to fill in the id that the entry lacks.
  EXPECT_EQ(config.assignments.find("2")->assignmentId, "null") << "a missing id reads as null";
  EXPECT_EQ(config.assignments.find("3")->grading, Grading::byStudent);
  EXPECT_EQ(config.students.find("17")->graderId, std::optional<UserId>("17"));
  EXPECT_EQ(compactJson(config.students.find("17")->toJson()),
            R"({"studentId":"17","graderId":"17","extra":1})");
  EXPECT_EQ(config.groups.find("5")->groupId, "5");
  EXPECT_FALSE(config.groups.find("5")->graderId.has_value());
  // Writing fills in what the text left out: the numeric id becomes text and the absent grader
  // becomes null.
  EXPECT_EQ(compactJson(config.groups.find("5")->toJson()), R"({"groupId":"5","graderId":null})");
}

class BadConfigTest : public ::testing::TestWithParam<const char*> {};

TEST_P(BadConfigTest, FailsTheWholeRead) {
  EXPECT_THROW(ConfigFile::fromJson(parseJson(GetParam())), FormatError);
}

// All three sections are required and must be objects, as must their entries. Absent or null
// grading is tolerated above, but "Single" with a capital, an unknown word or a number is refused,
// and one such entry is enough to lose the file.
INSTANTIATE_TEST_SUITE_P(
    Files, BadConfigTest,
    ::testing::Values(R"([])", R"({"assignments":{},"students":{}})",
                      R"({"assignments":{},"students":{},"groups":[]})",
                      R"({"assignments":{"1":{"grading":"Single"}},"students":{},"groups":{}})",
                      R"({"assignments":{"1":{"grading":"whatever"}},"students":{},"groups":{}})",
                      R"({"assignments":{"1":{"grading":2}},"students":{},"groups":{}})",
                      R"({"assignments":{},"students":{"1":"x"},"groups":{}})",
                      R"({"assignments":{},"students":{},"groups":{"1":null}})"));

// A newer version may add members, at the top or inside an entry: an older copy's rewrite
// keeps them, in their order, after the members it knows.
TEST(ConfigFile, MembersItDoesNotKnowAreWrittenBackUnchanged) {
  const char* text =
      R"({"version":2,"assignments":{"1":{"note":"x","assignmentId":"1","grading":"single","graderId":"7"}},)"
      R"("students":{"3":{"studentId":"3","graderId":null,"claimedAt":"2026-12-01T10:00:00Z"}},)"
      R"("groups":{},"history":[{"a":1}]})";
  ConfigFile config = ConfigFile::fromText(text);
  // "version" moves behind the three known sections and "note" behind the known members of its
  // entry, but "version" still precedes "history".
  EXPECT_EQ(
      compactJson(config.toJson()),
      R"({"assignments":{"1":{"assignmentId":"1","grading":"single","graderId":"7","note":"x"}},)"
      R"("students":{"3":{"studentId":"3","graderId":null,"claimedAt":"2026-12-01T10:00:00Z"}},)"
      R"("groups":{},"version":2,"history":[{"a":1}]})");
  // sameSetting looks past the extra "claimedAt" and compares what the entry sets; a different
  // grader does count.
  EXPECT_TRUE(config.students.find("3")->sameSetting(StudentGrading("3")));
  EXPECT_FALSE(config.students.find("3")->sameSetting(StudentGrading("3", "7")));
}

TEST(ConfigFile, AFileAboveTheSizeLimitIsRefusedWithAPlainMessage) {
  // The padding alone has kMaxBytes characters, so the JSON around it takes the text over the
  // limit. The text is otherwise valid, which leaves its size as the reason to refuse it.
  std::string text = R"({"assignments":{},"students":{},"groups":{},"pad":")" +
                     std::string(ConfigFile::kMaxBytes, ' ') + R"("})";
  try {
    ConfigFile::fromText(text);
    FAIL();
  } catch (const FormatError& e) {
    EXPECT_NE(std::string(e.what()).find("too large"), std::string::npos) << e.what();
  }
}

// 100,000 entries read and written in one go; a quadratic reader or writer would take minutes.
TEST(ConfigFile, ALargeFileRoundTrips) {
  ConfigFile config;
  for (int i = 0; i < 100000; ++i) {
    std::string id = std::to_string(100000 + i);
    // Ids run from 100000 to 199999 without repeats. Where i is a multiple of 3 there is no
    // grader, so both forms of an entry are covered.
    config.students.set(
        UserId(id), StudentGrading(UserId(id), i % 3 ? std::optional<UserId>("9") : std::nullopt));
  }
  std::string text = compactJson(config.toJson());
  EXPECT_EQ(ConfigFile::fromText(text), config);
}

TEST(Enumerations, LabelsAndNames) {
  EXPECT_STREQ(label(Grading::undefined), "Not specified");
  EXPECT_STREQ(label(Grading::single), "Assigned to a single grader");
  EXPECT_STREQ(label(Grading::byGroup), "Grader assigned per group");
  for (Grading g : kAllGradings) EXPECT_EQ(gradingNamed(name(g)), g);
  // An unknown name gives an empty optional rather than falling back to Grading::undefined.
  EXPECT_FALSE(gradingNamed("Undefined").has_value());
  EXPECT_STREQ(label(StudentGroupFilter::unclaimed), "Unclaimed");
}

}  // namespace
}  // namespace gradeloom

namespace gradeloom {
namespace {

// Which of several records of the configuration's name is read and written: the newest by
// "updated_at", then the larger id; the search matches the display name as well.
TEST(ConfigFileSearchTest, TakesTheNewestMatchAndItsFolder) {
  struct Case {
    const char* what;
    const char* records;
    std::optional<FileId> id;
    std::optional<std::string> folder;
  };
  // In the first case id 3 wins by its later time although 5 is listed first and is larger, and
  // the folder is the winner's, 2. Records without "updated_at" or "folder_id" are still accepted,
  // with the folder left empty.
  for (
      const Case& c : std::vector<Case>{
          {"newer by time wins over listing order",
           R"([{"id":5,"filename":"gradeloom_config.json","folder_id":1,"updated_at":"2026-12-01T00:00:00Z"},
                {"id":3,"filename":"gradeloom_config.json","folder_id":2,"updated_at":"2026-12-02T00:00:00Z"}])",
           "3", "2"},
          {"the same time: the larger id",
           R"([{"id":3,"filename":"gradeloom_config.json","updated_at":"2026-12-01T00:00:00Z"},
                {"id":9,"filename":"gradeloom_config.json","updated_at":"2026-12-01T00:00:00Z"}])",
           "9", std::nullopt},
          {"matched by its display name",
           R"([{"id":4,"filename":"gradeloom_config-1.json","display_name":"gradeloom_config.json"},
                {"id":8,"filename":"other.json","display_name":"other.json"}])",
           "4", std::nullopt},
          {"no match", R"([{"id":8,"filename":"other.json"}])", std::nullopt, std::nullopt},
      }) {
    ConfigFileSearch search = findConfigFile(parseJson(c.records));
    EXPECT_EQ(search.id, c.id) << c.what;
    EXPECT_EQ(search.folderId, c.folder) << c.what;
  }
}

}  // namespace
}  // namespace gradeloom
