/*
 * Checks how courses and favourites are kept in preferences.json: what a start reads from it, what
 * each change writes, and when listeners are notified. A test may seed the file first; it then
 * creates an ObservedState and waits for it to load before changing or checking anything. Saves
 * finish some time after the call that caused them, so the tests poll the file for the expected
 * text. A second ObservedState plays the part of a restart.
 */
#include <glib/gstdio.h>
#include <gtest/gtest.h>

#include "tests/support/id_texts.h"
#include "tests/support/test_environment.h"

namespace gradeloom {
namespace {

using testing::ObservedState;
using testing::runUntil;

class SavedCoursesTest : public testing::PlatformFixture {
 protected:
  // Compares the exact text, key order included. A file that does not exist yet simply counts as
  // unequal, so the wait goes on until the text matches or five seconds pass.
  bool fileSays(const std::string& expected) {
    return runUntil([&] { return readSupportFile("preferences.json") == expected; },
                    std::chrono::seconds(5));
  }
};

TEST_F(SavedCoursesTest, ReadsNumericIdsMissingNamesAndMakesOneAggregateEach) {
  writeSupportFile("preferences.json",
                   R"({"courses":[{"id":42},{"id":"9","name":null},{"id":12,"name":"Algebra"}],)"
                   R"("favorites":["42"]})");
  ObservedState observed;
  observed.waitUntilLoaded();
  ServerInfoNotifier& state = observed.state;
  ASSERT_EQ(state.courses().size(), 3u);
  EXPECT_EQ(state.courses()[0].id, "42");
  EXPECT_EQ(state.courses()[0].name, "<unknown>");
  EXPECT_EQ(state.courses()[1].name, "<unknown>");
  // The order is that of the file, not sorted. The numeric id 42 has become text, which is why the
  // favourite "42" matches it below.
  EXPECT_EQ(state.courseInfos.keys(), (std::vector<std::string>{"42", "9", "12"}));
  EXPECT_EQ(state.courseInfo("12")->name, "Algebra");
  EXPECT_TRUE(state.courseInfo("12")->students().empty());
  EXPECT_TRUE(state.isFavorite("42"));
  EXPECT_FALSE(state.isFavorite("9"));
}

TEST_F(SavedCoursesTest, FavouritesAreSavedAndNotifiedByTheirRules) {
  ObservedState observed;
  observed.waitUntilLoaded();
  ServerInfoNotifier& state = observed.state;
  EXPECT_FALSE(state.isFavorite("118"));

  state.setFavorite("118");
  // The counter is not reset in this test, so the later checks build on it: still 2 after the
  // repeated favourite, 3 after the first clear.
  EXPECT_EQ(observed.notifications, 2) << "notified at once";
  ASSERT_TRUE(fileSays(R"({"courses":[],"favorites":["118"]})"));

  // Already a favourite: no save, no notification.
  g_unlink((supportDir() + "/preferences.json").c_str());
  state.setFavorite("118");
  // Gives a save that should not happen time to show itself; with the file deleted, any save would
  // bring it back.
  testing::drainMainLoop();
  EXPECT_EQ(observed.notifications, 2);
  EXPECT_FALSE(readSupportFile("preferences.json").has_value());

  state.clearFavorite("7");  // not a favourite: still saves and notifies
  EXPECT_EQ(observed.notifications, 3);
  // The file was deleted above, so its return with the favourite still in it shows that the whole
  // record is written from memory.
  ASSERT_TRUE(fileSays(R"({"courses":[],"favorites":["118"]})"));
  state.clearFavorite("118");
  EXPECT_FALSE(state.isFavorite("118"));
  ASSERT_TRUE(fileSays(R"({"courses":[],"favorites":[]})"));

  // Created only after the last save is seen on disk, or it might read an older record.
  ObservedState restarted;
  restarted.waitUntilLoaded();
  EXPECT_FALSE(restarted.state.isFavorite("118"));
}

TEST_F(SavedCoursesTest, OverlappingSavesEndWithOneCompleteRecord) {
  ObservedState observed;
  observed.waitUntilLoaded();
  // No wait between the calls, so saves can overlap; the file must end with all twenty in the
  // order they were added.
  for (int i = 0; i < 20; ++i) observed.state.setFavorite(CourseId(std::to_string(i)));
  std::string expected = R"({"courses":[],"favorites":["0","1","2","3","4","5","6","7","8","9",)"
                         R"("10","11","12","13","14","15","16","17","18","19"]})";
  ASSERT_TRUE(fileSays(expected));
  // An older save that finished late could still replace the full record, so the file is read
  // again after a pause.
  testing::drainMainLoop(std::chrono::milliseconds(200));
  EXPECT_EQ(readSupportFile("preferences.json"), expected);
  // No temporary file is left behind.
  GDir* dir = g_dir_open(supportDir().c_str(), 0, nullptr);
  while (const char* name = g_dir_read_name(dir))
    EXPECT_EQ(std::string(name).find(".tmp-"), std::string::npos) << name;
  g_dir_close(dir);
}

TEST_F(SavedCoursesTest, ANonStringFavouriteMakesTheFileUnreadable) {
  // A course id may be a number, as in the first test, but a number among the favourites makes the
  // whole file count as unreadable.
  writeSupportFile("preferences.json", R"({"courses":[],"favorites":[118]})");
  ObservedState observed;
  observed.waitUntilLoaded();
  EXPECT_TRUE(observed.state.courses().empty());
  EXPECT_FALSE(observed.state.isFavorite("118"));
  EXPECT_FALSE(readSupportFile("preferences.json").has_value()) << "kept aside under another name";
}

TEST_F(SavedCoursesTest, TheDirectoryFollowsXdgDataHomeThenHome) {
  EXPECT_EQ(supportDir(), dataHome() + "/org.gradeloom.Gradeloom");
  // An empty value must act like an unset one. Both checks also show that the directory is worked
  // out on each call and not remembered.
  g_setenv("XDG_DATA_HOME", "", TRUE);
  EXPECT_EQ(supportDir(), std::string(g_getenv("HOME")) + "/.local/share/org.gradeloom.Gradeloom");
  g_unsetenv("XDG_DATA_HOME");
  EXPECT_EQ(supportDir(), std::string(g_getenv("HOME")) + "/.local/share/org.gradeloom.Gradeloom");
  ObservedState observed;
  observed.waitUntilLoaded();
  observed.state.setFavorite("1");
  EXPECT_TRUE(runUntil([&] { return readSupportFile("preferences.json").has_value(); }))
      << "the directory and its parents are created";
}

}  // namespace
}  // namespace gradeloom
