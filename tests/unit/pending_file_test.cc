#include "app/state/sync/pending_file.h"

#include <gtest/gtest.h>

#include "app/platform/errors.h"
#include "app/state/account/account_folder.h"

namespace gradeloom {
namespace {

// Unsent, sent and confirmed changes all survive a restart with their state: a confirmed one
// is watched again from the restart, a sent one is not sent over a colleague's later release.
TEST(PendingFile, KeepsEveryChangeWithItsStateAndReadsItBack) {
  ConfigFile shown;
  shown.students.set("3101", StudentGrading("3101", "2412"));
  PendingChanges pending;
  pending.record(shown, "3101", StudentGrading("3101", "2411"));
  pending.record(shown, "7702", GroupGrading("7702", "2411"));
  pending.record(shown, "9001", AssignmentGrading("9001", Grading::single, "2411"));
  pending.record(shown, "3102", StudentGrading("3102", "2411"));
  // The group's change shows on the server: it is confirmed and watched.
  ConfigFile server = shown;
  server.groups.set("7702", GroupGrading("7702", "2411"));
  pending.reconcile(server, 0);
  // 3102 was carried by an upload that no read has shown yet.
  pending.markSent({pending.changes()[3].serial});

  const Json kept = pendingChangesToJson(pending);
  std::vector<ConfigChange> read = pendingChangesFromJson(parseJson(compactJson(kept)));
  ASSERT_EQ(read.size(), 4u);
  EXPECT_EQ(read[0].key, "3101");
  EXPECT_EQ(std::get<StudentGrading>(read[0].entry).graderId, "2411");
  EXPECT_EQ(read[0].stamp, pending.changes()[0].stamp);
  ASSERT_EQ(read[0].earlier.size(), 1u);
  EXPECT_EQ(std::get<StudentGrading>(*read[0].earlier[0]).graderId, "2412")
      << "what it replaced decides its fate at the next read";
  EXPECT_FALSE(kept["changes"][0].contains("state")) << "unsent";
  EXPECT_EQ(kept["changes"][1]["state"], "confirmed");
  EXPECT_EQ(kept["changes"][3]["state"], "sent");
  EXPECT_EQ(read[2].key, "9001");
  EXPECT_FALSE(read[2].earlier[0].has_value()) << "the key was absent";

  // Taken back behind a change of this run to the same key, which is newer.
  constexpr std::int64_t kRestartUs = 5'000'000'000;
  PendingChanges restarted;
  restarted.record(ConfigFile{}, "3101", StudentGrading("3101"));
  restarted.restore(read, kRestartUs);
  ASSERT_EQ(restarted.size(), 4u);
  EXPECT_FALSE(std::get<StudentGrading>(restarted.changes()[0].entry).graderId.has_value());
  EXPECT_EQ(restarted.unsentCount(), 2u) << "this run's change and 9001";
  EXPECT_EQ(restarted.changes()[1].key, "7702");
  EXPECT_EQ(restarted.changes()[1].guardedUntilUs, kRestartUs + kGuardUs) << "watched again";
  EXPECT_TRUE(restarted.changes()[3].sent);

  // The group's claim put back to nobody by a stale copy during the new watch: sent again.
  ConfigFile stale;
  restarted.reconcile(stale, kRestartUs + 1);
  EXPECT_FALSE(restarted.changes()[1].sent);
}

TEST(PendingFile, AnotherVersionOrAMalformedChangeIsRefused) {
  for (
      const char* text :
      {R"({"version":2,"changes":[]})", R"({"changes":[]})",
       R"({"version":1,"changes":[{"key":"1","kind":"teachers","entry":{},"stamp":"s","earlier":[null]}]})",
       R"({"version":1,"changes":[{"key":"1","kind":"students","entry":{"studentId":"1"},"stamp":"s","earlier":[]}]})",
       R"({"version":1,"changes":[{"key":"1","kind":"students","entry":{"studentId":"1"},"stamp":"s","earlier":[null],"state":"landed"}]})"})
    EXPECT_THROW(pendingChangesFromJson(parseJson(text)), FormatError) << text;
}

TEST(PendingFile, NoCourseIdNamesAnotherFolder) {
  EXPECT_EQ(pendingFileName("118"), "pending-118.json");
  EXPECT_EQ(pendingFileName("../x"), "pending-%2E%2E%2Fx.json");
  EXPECT_EQ(pendingFileName("sis_course_id:A-1"), "pending-sis_course_id%3AA-1.json");
  EXPECT_EQ(accountFolderName("canvas.example.edu:8443", "../2411"),
            "accounts/canvas%2Eexample%2Eedu%3A8443/%2E%2E%2F2411");
}

// Two running copies of the program for one account write one pending file: each write keeps
// what the other wrote, replaces the writer's own earlier changes, and drops what the writer
// took over at its start.
TEST(PendingFile, AWriteKeepsWhatAnotherRunningCopyWrote) {
  PendingChanges mine;
  mine.record(ConfigFile{}, "3101", StudentGrading("3101", "2411"));
  PendingChanges theirs;
  theirs.record(ConfigFile{}, "3102", StudentGrading("3102", "2411"));
  theirs.record(ConfigFile{}, "3103", StudentGrading("3103", "2411"));
  const std::string stamp3103 = theirs.changes()[1].stamp;
  PendingChanges oldOwn;
  oldOwn.record(ConfigFile{}, "3109", StudentGrading("3109", "2411"));
  Json file = pendingChangesToJson(theirs, "B");
  file["changes"].push_back(pendingChangesToJson(oldOwn, "A")["changes"][0]);
  const std::string current = compactJson(file);

  const auto keysOf = [](const std::string& text) {
    std::vector<std::string> keys;
    for (const ConfigChange& change : pendingChangesFromJson(parseJson(text)))
      keys.push_back(change.key);
    return keys;
  };
  struct Case {
    const char* what;
    std::optional<std::string> current;
    std::set<std::string> adopted;
    std::vector<std::string> keys;
  };
  const Case cases[] = {
      {"no file yet", std::nullopt, {}, {"3101"}},
      {"the other copy's stay, this copy's earlier one goes",
       current,
       {},
       {"3102", "3103", "3101"}},
      {"taken over at the start", current, {adoptedName("3103", stamp3103)}, {"3102", "3101"}},
      {"an unreadable file", std::string("{not json"), {}, {"3101"}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(keysOf(mergedPendingText(c.current, mine, "A", c.adopted)), c.keys) << c.what;
}

}  // namespace
}  // namespace gradeloom
