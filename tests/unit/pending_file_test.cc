#include "app/state/pending_file.h"

#include <gtest/gtest.h>

#include "app/platform/errors.h"

namespace gradeloom {
namespace {

TEST(PendingFile, KeepsWhatNoReadConfirmedAndReadsItBack) {
  ConfigFile shown;
  shown.students.set("3101", StudentGrading("3101", "2412"));
  PendingChanges pending;
  pending.record(shown, "3101", StudentGrading("3101", "2411"));
  pending.record(shown, "7702", GroupGrading("7702", "2411"));
  pending.record(shown, "9001", AssignmentGrading("9001", Grading::single, "2411"));
  // The group's change shows on the server: it is confirmed, not kept.
  ConfigFile server = shown;
  server.groups.set("7702", GroupGrading("7702", "2411"));
  pending.reconcile(server, 0);

  std::vector<ConfigChange> kept =
      pendingChangesFromJson(parseJson(compactJson(pendingChangesToJson(pending))));
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_EQ(kept[0].key, "3101");
  EXPECT_EQ(std::get<StudentGrading>(kept[0].entry).graderId, "2411");
  EXPECT_EQ(kept[0].stamp, pending.changes()[0].stamp);
  ASSERT_EQ(kept[0].earlier.size(), 1u);
  EXPECT_EQ(std::get<StudentGrading>(*kept[0].earlier[0]).graderId, "2412")
      << "what it replaced decides its fate at the next read";
  EXPECT_EQ(kept[1].key, "9001");
  EXPECT_FALSE(kept[1].earlier[0].has_value()) << "the key was absent";

  // Taken back behind a change of this run to the same key, which is newer.
  PendingChanges restarted;
  restarted.record(ConfigFile{}, "3101", StudentGrading("3101"));
  restarted.restore(kept);
  ASSERT_EQ(restarted.size(), 2u);
  EXPECT_FALSE(std::get<StudentGrading>(restarted.changes()[0].entry).graderId.has_value());
  EXPECT_EQ(restarted.unsentCount(), 2u);
}

TEST(PendingFile, AnotherVersionOrAMalformedChangeIsRefused) {
  for (
      const char* text :
      {R"({"version":2,"changes":[]})", R"({"changes":[]})",
       R"({"version":1,"changes":[{"key":"1","kind":"teachers","entry":{},"stamp":"s","earlier":[null]}]})",
       R"({"version":1,"changes":[{"key":"1","kind":"students","entry":{"studentId":"1"},"stamp":"s","earlier":[]}]})"})
    EXPECT_THROW(pendingChangesFromJson(parseJson(text)), FormatError) << text;
}

TEST(PendingFile, NoCourseIdNamesAnotherFolder) {
  EXPECT_EQ(pendingFileName("118"), "pending-118.json");
  EXPECT_EQ(pendingFileName("../x"), "pending-%2E%2E%2Fx.json");
  EXPECT_EQ(pendingFileName("sis_course_id:A-1"), "pending-sis_course_id%3AA-1.json");
}

}  // namespace
}  // namespace gradeloom
