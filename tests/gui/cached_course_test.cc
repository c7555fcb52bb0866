// A course loaded once opens at once from the copy this computer keeps, and stays usable while
// Canvas cannot be reached: a claim made then is sent when Canvas answers again.
#include <glib/gstdio.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "app/platform/errors.h"
#include "app/state/course/course_cache.h"
#include "app/views/claim_panel.h"
#include "tests/support/course_fixture.h"

namespace gradeloom {
namespace {

using canvas_sim::Fault;
using testing::runUntil;
using Part = KeyedTree::Part;

// Each test first loads course 118 through the fixture and lets the app write its kept file, then
// changes one condition (Canvas unreachable, slow, the file damaged, a sign-out) and checks both
// the screen and the files. The simulated Canvas and the clock belong to the fixture, so a test
// sets its faults before the step that should meet them.
class CachedCourseTest : public testing::CourseFixture {
 protected:
  std::string keptFile() {
    return std::string(g_getenv("XDG_CACHE_HOME")) + "/" GRADELOOM_APP_ID "/" +
           accountFile("course-118.kept");
  }
  // Opens the course, and waits until its load and first refresh are kept.
  void loadAndKeep() {
    startWithCourses();
    openCourse();
    // Both conditions matter: the file may exist while a refresh is still running, and a test that
    // quit then would start from an unsettled state.
    ASSERT_TRUE(runUntil(
        [this] { return g_file_test(keptFile().c_str(), G_FILE_TEST_EXISTS) && !state().busy(); }));
  }
  // Quits and starts again on the same files, on the home page.
  void restart() {
    closeApp();
    start();
    ASSERT_TRUE(runUntil([this] { return courses().shownRows().size() == 3; }));
  }
};

TEST_F(CachedCourseTest, OpensOfflineFromTheKeptCopyAndSendsAClaimWhenCanvasAnswers) {
  loadAndKeep();
  struct stat kept {};
  ASSERT_EQ(stat(keptFile().c_str(), &kept), 0);
  // The mask drops the file type bits that st_mode also carries, leaving the permissions: 0600 is
  // read and write for the owner alone.
  EXPECT_EQ(kept.st_mode & 0777, 0600u) << "it holds student names";

  // Set before the restart, so the new run meets the fault from its first request and what it
  // shows comes from kept files.
  sim().addFault(Fault::drop("/"));
  restart();
  courses().pressCourse("118");
  ASSERT_TRUE(runUntil([this] { return page() != nullptr; }));
  EXPECT_FALSE(dialog().isOpen()) << "no cover over a kept course";
  EXPECT_EQ(page()->students().headingText(), "Students (8)");
  EXPECT_EQ(page()->groups().headingText(), "Student Groups (2)");
  ASSERT_TRUE(runUntil([this] {
    return page()->freshnessText().rfind("Offline: showing the course as of ", 0) == 0;
  })) << page()->freshnessText();

  students().press({"3101"}, Part::claim);
  EXPECT_EQ(students().rowAt({"3101"})->claimText, "claimed");
  // The claim shows at once, before any answer; the sync text is read only after the failed
  // attempt has ended.
  ASSERT_TRUE(runUntil([this] { return !state().busy(); }));
  EXPECT_EQ(page()->syncText(), "Not saved: Canvas could not be reached; trying again");

  sim().clearFaults();
  // The faults go first, so that the work this period's timer starts can reach Canvas.
  clock().advance(SingleCoursePage::kConfigFilePeriodMs);
  ASSERT_TRUE(runUntil([this] { return serverGrader("students", "3101") == testing::kMe; }));
  ASSERT_TRUE(runUntil([this] { return page()->syncText() == "All changes saved"; }))
      << page()->syncText();
  ASSERT_TRUE(runUntil([this] { return page()->freshnessText().empty(); }))
      << "loaded again once Canvas answers: " << page()->freshnessText();
}

TEST_F(CachedCourseTest, OnlineTheKeptCopyShowsWhileTheCourseLoadsBehindIt) {
  loadAndKeep();
  restart();
  // Forgets the requests of the first load, so the check for a users request below can be met only
  // by this run.
  sim().clearRequests();
  // The delay keeps the refresh running long enough for its "refreshing…" text to be seen.
  sim().addFault(Fault::delay("/api/v1/courses/118/users", 400));
  courses().pressCourse("118");
  ASSERT_TRUE(runUntil([this] { return page() != nullptr; }));
  EXPECT_FALSE(dialog().isOpen());
  ASSERT_TRUE(runUntil([this] {
    return page()->freshnessText() == "Updated less than a minute ago; refreshing…";
  })) << page()->freshnessText();
  ASSERT_TRUE(runUntil([this] { return page()->freshnessText().empty(); }));
  EXPECT_FALSE(sim().requestsTo("/api/v1/courses/118/users").empty());
  EXPECT_EQ(page()->students().headingText(), "Students (8)");
}

TEST_F(CachedCourseTest, ADamagedCopyIsRemovedAndTheCourseLoadsBehindTheCover) {
  loadAndKeep();
  closeApp();
  // With length -1 GLib measures the text up to its first NUL, so 23 bytes are written: the 22 of
  // the heading line and the byte 1.
  ASSERT_TRUE(g_file_set_contents(keptFile().c_str(), "GRADELOOM KEPT COURSE\n\1\0", -1, nullptr));
  start();
  ASSERT_TRUE(runUntil([this] { return courses().shownRows().size() == 3; }));
  courses().pressCourse("118");
  ASSERT_TRUE(runUntil([this] { return dialog().isOpen(); }));
  ASSERT_TRUE(runUntil([this] { return page() != nullptr; }));
  EXPECT_EQ(page()->students().headingText(), "Students (8)");
  ASSERT_TRUE(runUntil([this] { return !state().busy(); }));
  std::string text;
  // A missing file, a damaged one and an incomplete one all count as "not yet", so the wait goes
  // on until a whole copy can be read.
  ASSERT_TRUE(runUntil([&] {
    gchar* contents = nullptr;
    gsize size = 0;
    if (!g_file_get_contents(keptFile().c_str(), &contents, &size, nullptr)) return false;
    // Assigned with its size, since the contents may hold NUL bytes.
    text.assign(contents, size);
    g_free(contents);
    // A new object for each try, so nothing from a failed read counts towards the eight students.
    CourseInfo read("Data Structures (Fall)");
    try {
      fillFromCache(read, "118", text);
    } catch (const FormatError&) {
      return false;
    }
    return read.studentsById.size() == 8;
  })) << "written again whole after the load";
}

TEST_F(CachedCourseTest, SignOutRemovesWhatThisComputerKeeps) {
  loadAndKeep();
  students().press({"3102"}, Part::claim);
  // Added before the main loop runs again, so the claim cannot be saved through the course's files
  // and stays in the pending file awaited below.
  sim().addFault(Fault::drop("/api/v1/courses/118/files"));
  const std::string pending = supportDir() + "/" + accountFile("pending-118.json");
  ASSERT_TRUE(runUntil([&] { return g_file_test(pending.c_str(), G_FILE_TEST_EXISTS); }));
  testing::await(state().signOut(false));
  EXPECT_FALSE(g_file_test(keptFile().c_str(), G_FILE_TEST_EXISTS));
  EXPECT_FALSE(g_file_test(pending.c_str(), G_FILE_TEST_EXISTS));
  EXPECT_FALSE(state().hasUnsavedChanges()) << "not sent to whoever signs in next";
}

}  // namespace
}  // namespace gradeloom
