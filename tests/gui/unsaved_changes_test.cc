/*
 * Drives closing the main window while a claim has not reached the simulated Canvas, and checks
 * when the window stays and when it goes. Each test connects the app first, since that puts the
 * app's state on a manual clock; most then make a claim whose upload fails. Closing raises a
 * question, and the response sent to it decides the rest: reject closes at once, accept keeps the
 * window until a retry succeeds or the user cancels the waiting.
 */
#include <gtest/gtest.h>

#include "app/unsaved_changes_guard.h"
#include "tests/support/gui_support.h"

namespace gradeloom {
namespace {

using canvas_sim::Fault;
using testing::runUntil;

class UnsavedChangesTest : public testing::GuiFixture {
 protected:
  void openConnected() {
    openApp();
    ASSERT_TRUE(runUntil([this] { return state().prefs.has_value(); }));
    state().hostname = sim().authority();
    state().token = sim().token();
    // Must come before the claim: the retry after a refused upload then runs on this clock, and
    // advancing it triggers the retry without real waiting.
    state().setScheduler(clock());
    state().courseInfos.set("118", CourseInfo("Data Structures (Fall)"));
  }
  // A claim whose upload the server refuses: it stays unsaved.
  void claimUnsaved() {
    Fault refused = Fault::throttle("/api/v1/courses/118/files", 500);
    // Narrows the fault to uploads, so other requests to this path are not refused by it.
    refused.method = "POST";
    sim().addFault(refused);
    state().setStudentGrading("118", StudentGrading("3101", "2411"), "3101");
    // Wait for the attempt to end first; while it is still running, an unsaved change would not
    // show that the server refused it.
    ASSERT_TRUE(runUntil([this] { return !state().uploading(); }));
    ASSERT_TRUE(state().hasUnsavedChanges());
  }
  Gtk::Window& window() { return *dynamic_cast<Gtk::Window*>(root().get_toplevel()); }
  Gtk::MessageDialog* question() { return root().unsavedChangesGuard().question(); }
  // Null before a question has been made and hidden after an answer both count as not asking.
  bool asking() { return question() && question()->get_visible(); }
};

TEST_F(UnsavedChangesTest, NothingUnsavedClosesAtOnce) {
  openConnected();
  window().close();
  ASSERT_TRUE(runUntil([this] { return !window().get_visible(); }));
  // Stricter than checking that nothing is visible: no dialog may even have been created.
  EXPECT_EQ(question(), nullptr);
}

TEST_F(UnsavedChangesTest, QuitAnywayCloses) {
  openConnected();
  claimUnsaved();
  window().close();
  ASSERT_TRUE(runUntil([this] { return asking(); }));
  EXPECT_TRUE(window().get_visible());
  EXPECT_EQ(question()->property_text().get_value(), UnsavedChangesGuard::kQuestion);
  // The fault is still active here, so the window closes with the claim unsaved.
  question()->response(Gtk::RESPONSE_REJECT);
  ASSERT_TRUE(runUntil([this] { return !window().get_visible(); }));
}

// Ctrl+Q quits through the same question.
TEST_F(UnsavedChangesTest, CtrlQAsksFirst) {
  openConnected();
  claimUnsaved();
  testing::typeKeys(window(), {"ctrl+q"});
  ASSERT_TRUE(runUntil([this] { return asking(); }));
  EXPECT_TRUE(window().get_visible());
  question()->response(Gtk::RESPONSE_REJECT);
  ASSERT_TRUE(runUntil([this] { return !window().get_visible(); }));
}

TEST_F(UnsavedChangesTest, WaitClosesTheWindowOnceTheChangesAreSaved) {
  openConnected();
  claimUnsaved();
  window().close();
  ASSERT_TRUE(runUntil([this] { return asking(); }));
  question()->response(Gtk::RESPONSE_ACCEPT);
  // Lets pending events run, so a window that closed too early would be caught by the next check.
  testing::drainMainLoop();
  EXPECT_TRUE(window().get_visible()) << "still waiting for the upload";
  EXPECT_FALSE(asking());
  EXPECT_EQ(root().toast().text(), UnsavedChangesGuard::kClosingWhenSaved);

  // Clear the fault before moving the clock, or the retry would be refused again.
  sim().clearFaults();
  clock().advance(120000);  // the next try
  ASSERT_TRUE(runUntil([this] { return !window().get_visible(); }));
  EXPECT_FALSE(state().hasUnsavedChanges());
  // Looks in the server's copy, so the claim must have arrived and not merely be marked saved
  // locally.
  EXPECT_NE(sim().fileContents("118", "gradeloom_config.json").find("\"3101\""), std::string::npos);
}

// Going on working after "Wait": "Keep Open" stops the waiting, and the window stays when the
// changes are saved.
TEST_F(UnsavedChangesTest, KeepOpenStopsWaiting) {
  openConnected();
  claimUnsaved();
  window().close();
  ASSERT_TRUE(runUntil([this] { return asking(); }));
  question()->response(Gtk::RESPONSE_ACCEPT);
  ASSERT_EQ(root().toast().text(), UnsavedChangesGuard::kClosingWhenSaved);
  ASSERT_EQ(root().toast().actionButton().get_label(), UnsavedChangesGuard::kKeepOpen);
  testing::clickOn(window(), root().toast().actionButton());
  ASSERT_TRUE(runUntil([this] { return !root().toast().showing(); }));

  sim().clearFaults();
  clock().advance(120000);  // the next try
  ASSERT_TRUE(runUntil([this] { return !state().hasUnsavedChanges(); }));
  // Saving, the end of the upload and the remaining events all come first, so a close set off by
  // any of them would show below.
  ASSERT_TRUE(runUntil([this] { return !state().uploading(); }));
  testing::drainMainLoop();
  EXPECT_TRUE(window().get_visible()) << "the user stopped waiting";
}

}  // namespace
}  // namespace gradeloom
