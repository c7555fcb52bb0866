// The bottom messages in the real window: they stack instead of replacing each other, each
// button is pressed where it is drawn, they stay while being read, and Ctrl+Z takes back the
// course's last change as its message's Undo does.
#include <gtest/gtest.h>

#include "app/views/divide_dialog.h"
#include "app/views/students_view.h"
#include "app/views/undo_message.h"
#include "app/widgets/toast.h"
#include "tests/support/course_fixture.h"

namespace gradeloom {
namespace {

using testing::runUntil;
using Part = KeyedTree::Part;

constexpr const char* kDivided = "Divided 8 students among 2 staff";

class MessagesTest : public testing::CourseFixture {
 protected:
  Toast& toast() { return root().toast(); }

  // Divides the course's eight students between the user and Ravi Menon.
  void divide() {
    ASSERT_TRUE(waitUntilQuietGui());
    page()->students().divideButton().clicked();
    ASSERT_TRUE(runUntil([&] { return page()->students().divideDialog() != nullptr; }));
    page()->students().divideDialog()->divide();
    ASSERT_TRUE(runUntil([&] { return serverGrader("students", "3108") == "2412"; }));
    ASSERT_TRUE(waitUntilQuietGui());
    ASSERT_EQ(toast().text(), kDivided);
  }
};

TEST_F(MessagesTest, AConflictDuringAnUndoMessageLeavesBothReachable) {
  startWithCourses();
  openCourse();
  ASSERT_TRUE(runUntil([this] {
    return sim().requestsTo("/api/v1/courses/118/files").size() >= 2 && !state().busy();
  }));
  divide();

  // A colleague claims Team 2 after our last read, and we press "claim" on the stale row.
  canvas_sim::Json file =
      canvas_sim::Json::parse(sim().fileContents("118", "gradeloom_config.json"));
  file["groups"]["7710"] = {{"groupId", "7710"}, {"graderId", "2412"}};
  sim().putFile("118", "gradeloom_config.json", file.dump(), "2030-01-01T00:00:00Z");
  groups().press({"Team 2"}, Part::claim);
  ASSERT_TRUE(waitUntilQuietGui());
  const std::string conflict = "Ravi Menon claimed Team 2 first; your claim was not saved.";
  // The claim's own message stays between them (its Undo would say it was changed since).
  ASSERT_TRUE(runUntil([&] { return toast().texts().size() == 3; }));
  EXPECT_EQ(toast().texts(), (std::vector<std::string>{conflict, "Claimed Team 2", kDivided}));

  // The conflict closes with its own button; the division's Undo is still there to press.
  testing::clickOn(window(), toast().closeButton());
  ASSERT_TRUE(runUntil([&] { return toast().texts().size() == 2; }));
  EXPECT_EQ(toast().text(), "Claimed Team 2");
  Gtk::Button* undo = toast().actionButtonOf(kDivided);
  ASSERT_NE(undo, nullptr);
  testing::clickOn(window(), *undo);
  ASSERT_TRUE(runUntil([&] { return serverGrader("students", "3108").empty(); }));
  ASSERT_TRUE(waitUntilQuietGui());
  for (const char* id : {"3101", "3102", "3103", "3104", "3105", "3106", "3107"})
    EXPECT_EQ(serverGrader("students", id), "") << id;
  EXPECT_EQ(toast().texts(), (std::vector<std::string>{"Claimed Team 2"}));
}

// Plain messages make room for newer ones before a message that offers Undo does.
TEST_F(MessagesTest, AnUndoOutlastsPlainMessagesThatPileUp) {
  startWithCourses();
  openCourse();
  page()->students().tree().press({"3103"}, KeyedTree::Part::claim);
  for (const char* text : {"first note", "second note", "third note"}) toast().show(text);
  EXPECT_EQ(toast().texts(),
            (std::vector<std::string>{"third note", "second note", "Claimed Sofia Rossi"}));
  ASSERT_NE(toast().actionButtonOf("Claimed Sofia Rossi"), nullptr);
}

TEST_F(MessagesTest, AMessageStaysWhileThePointerIsOnIt) {
  startWithCourses();
  toast().show("Something to read", 4);
  ASSERT_TRUE(runUntil([&] { return toast().get_child_revealed(); }));
  testing::moveOnto(window(), toast());
  ASSERT_TRUE(runUntil([&] { return toast().beingRead(); }));
  clock().advance(10 * 1000);
  EXPECT_EQ(toast().texts(), (std::vector<std::string>{"Something to read"}));

  testing::moveOnto(window(), courses().reloadButton());
  ASSERT_TRUE(runUntil([&] { return !toast().beingRead(); }));
  clock().advance(2 * 1000);
  EXPECT_FALSE(toast().showing()) << "gone shortly after the pointer left";
}

// Ctrl+Z puts back every entry of the division that still has its value, as Undo does, and
// the division's message goes with it; a second Ctrl+Z has nothing left to take back.
TEST_F(MessagesTest, CtrlZUndoesTheCoursesLastChange) {
  startWithCourses();
  openCourse();
  divide();
  state().setStudentGrading("118", StudentGrading("3101", std::nullopt), "3101");
  ASSERT_TRUE(runUntil([&] { return serverGrader("students", "3101").empty(); }));
  ASSERT_TRUE(waitUntilQuietGui());
  state().setStudentGrading("118", StudentGrading("3101", "1001"), "3101");
  ASSERT_TRUE(runUntil([&] { return serverGrader("students", "3101") == "1001"; }));
  ASSERT_TRUE(waitUntilQuietGui());

  testing::typeKeys(window(), {"ctrl+z"});
  ASSERT_TRUE(runUntil([&] { return serverGrader("students", "3108").empty(); }));
  ASSERT_TRUE(waitUntilQuietGui());
  for (const char* id : {"3102", "3103", "3104", "3105", "3106", "3107"})
    EXPECT_EQ(serverGrader("students", id), "") << id;
  EXPECT_EQ(serverGrader("students", "3101"), "1001") << "changed since: kept";
  EXPECT_EQ(toast().texts(),
            (std::vector<std::string>{"7 of 8 put back; the others were changed since."}));

  testing::typeKeys(window(), {"ctrl+z"});
  ASSERT_TRUE(runUntil([&] { return toast().text() == "Nothing to undo"; }));
  EXPECT_EQ(serverGrader("students", "3102"), "");
}

// Claims one after another join in one message whose Undo takes them all back; a release is
// a message of its own.
TEST_F(MessagesTest, ClaimsInARowAreOneMessageWithOneUndo) {
  startWithCourses();
  openCourse();
  StudentsView& view = page()->students();
  view.tree().press({"3103"}, KeyedTree::Part::claim);
  EXPECT_EQ(toast().texts(), (std::vector<std::string>{"Claimed Sofia Rossi"}));
  view.tree().press({"3104"}, KeyedTree::Part::claim);
  view.tree().press({"3105"}, KeyedTree::Part::claim);
  EXPECT_EQ(toast().texts(), (std::vector<std::string>{"3 students claimed"}));
  for (const char* id : {"3103", "3104", "3105"})
    ASSERT_TRUE(runUntil([&] { return serverGrader("students", id) == testing::kMe; })) << id;

  view.tree().press({"3105", "3105_grader"}, KeyedTree::Part::release);
  EXPECT_EQ(toast().texts().front(), "Released " + view.tree().rowAt({"3105"})->nameForActions());
  EXPECT_EQ(toast().texts().size(), 2u);
  ASSERT_TRUE(runUntil([&] { return serverGrader("students", "3105").empty(); }));
  toast().actionButtonOf("3 students claimed")->clicked();
  for (const char* id : {"3103", "3104"})
    ASSERT_TRUE(runUntil([&] { return serverGrader("students", id).empty(); })) << id;
  // The one released since is not claimed again behind the user's back.
  EXPECT_EQ(toast().text(), "2 of 3 put back; the others were changed since.");
  ASSERT_TRUE(runUntil([&] { return !state().uploading(); }));
  EXPECT_EQ(serverGrader("students", "3105"), "");
}

// Ctrl+Z typed in "Find by name" is the field's, and once a change's message with its Undo has
// gone, Ctrl+Z takes back nothing: the course is never changed behind the user's back.
TEST_F(MessagesTest, CtrlZTakesBackOnlyAChangeStillOfferedAndNeverFromATextField) {
  startWithCourses();
  openCourse();
  StudentsView& view = page()->students();
  view.tree().press({"3103"}, KeyedTree::Part::claim);
  ASSERT_TRUE(runUntil([&] { return serverGrader("students", "3103") == testing::kMe; }));
  ASSERT_TRUE(waitUntilQuietGui());
  const std::size_t uploads = sim().requestsTo("/api/v1/courses/118/files").size();

  testing::typeKeys(window(), {"ctrl+f"});
  ASSERT_TRUE(runUntil([&] { return view.search().is_focus(); }));
  testing::typeKeys(window(), {"S", "o", "ctrl+z", "f"});
  // The letter after Ctrl+Z arrived: every key before it was handled.
  ASSERT_TRUE(runUntil([&] { return view.search().get_text() == "Sof"; }));
  ASSERT_TRUE(waitUntilQuietGui());
  EXPECT_EQ(serverGrader("students", "3103"), testing::kMe);
  EXPECT_EQ(sim().requestsTo("/api/v1/courses/118/files").size(), uploads) << "nothing sent";
  EXPECT_EQ(view.tree().rowAt({"3103"})->claimText, "claimed");

  // Out of the field, while the message offers Undo: taken back, and said.
  view.tree().view().grab_focus();
  ASSERT_TRUE(runUntil([&] { return view.tree().view().is_focus(); }));
  testing::typeKeys(window(), {"ctrl+z"});
  ASSERT_TRUE(runUntil([&] { return serverGrader("students", "3103").empty(); }));
  EXPECT_EQ(toast().text(), "Undone: Claimed Sofia Rossi");

  // A change whose message has gone stays.
  view.tree().press({"3103"}, KeyedTree::Part::claim);
  ASSERT_TRUE(runUntil([&] { return serverGrader("students", "3103") == testing::kMe; }));
  ASSERT_TRUE(waitUntilQuietGui());
  clock().advance(kUndoSeconds * 1000 + 8000);
  ASSERT_TRUE(runUntil([&] { return !toast().showing(); }));
  view.tree().view().grab_focus();
  testing::typeKeys(window(), {"ctrl+z"});
  ASSERT_TRUE(runUntil([&] { return toast().text() == "Nothing to undo"; }));
  ASSERT_TRUE(waitUntilQuietGui());
  EXPECT_EQ(serverGrader("students", "3103"), testing::kMe);
}

}  // namespace
}  // namespace gradeloom
