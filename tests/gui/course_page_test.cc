#include <atk/atk.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "app/app_menu.h"
#include "app/views/courses_view.h"
#include "app/views/groups_view.h"
#include "app/views/server_prefs_view.h"
#include "app/views/single_course_page.h"
#include "app/views/staff_detail.h"
#include "app/views/staff_view.h"
#include "app/views/students_view.h"
#include "app/widgets/toast.h"
#include "tests/support/course_fixture.h"

namespace gradeloom {
namespace {

using canvas_sim::Fault;
using canvas_sim::Json;
using testing::find;
using testing::runUntil;
using testing::shown;
using Part = KeyedTree::Part;

using testing::kMe;

using CoursePageTest = testing::CourseFixture;

TEST_F(CoursePageTest, TheCourseListsStarsAndSwitchKeepFavoritesAcrossARestart) {
  startWithCourses();
  auto ids = [this] {
    std::vector<std::string> out;
    for (const CourseRow& row : courses().shownRows()) out.push_back(row.id.text());
    return out;
  };
  EXPECT_EQ(ids(), (std::vector<std::string>{"204", "1201", "118"}));
  EXPECT_EQ(courses().favoritesButton().get_label(), "Show Favorites");

  courses().pressStar("118");
  EXPECT_TRUE(courses().shownRows()[2].favorite);
  auto stars = testing::findAll(courses(), "course-star");
  ASSERT_EQ(stars.size(), 3u);
  EXPECT_EQ(stars[2]->get_tooltip_text(), "Remove Data Structures (Fall) from favorites");
  EXPECT_EQ(stars[2]->get_accessible()->get_name(), "Remove Data Structures (Fall) from favorites");
  EXPECT_EQ(stars[0]->get_accessible()->get_name(), "Add Operating Systems to favorites");

  courses().favoritesButton().clicked();
  EXPECT_EQ(ids(), (std::vector<std::string>{"118"}));
  EXPECT_EQ(courses().favoritesButton().get_label(), "Show All");
  EXPECT_TRUE(root().toast().texts().empty()) << "nothing to say";

  // A new run starts with all courses shown, 118 still a favourite, without fetching the list.
  ASSERT_TRUE(runUntil([this] { return sim().requests().size() > 0; }));
  testing::drainMainLoop();
  closeApp();
  sim().clearRequests();
  start();
  ASSERT_TRUE(runUntil([this] { return courses().shownRows().size() == 3; }));
  EXPECT_TRUE(courses().shownRows()[2].favorite);
  EXPECT_FALSE(courses().favoritesOnly());
  courses().favoritesButton().clicked();
  courses().pressStar("118");
  EXPECT_TRUE(ids().empty()) << "unstarred with the switch on: the row goes at once";
  // The list is the kept one; Canvas is asked only for what waits in each course.
  for (const auto& request : sim().requestsTo("/api/v1/courses"))
    EXPECT_NE(request.query.find("per_page=100"), std::string::npos) << request.query;
}

// Each course says what waits for the user there and the line above the list the total; the
// courses with work come first when asked, in the real window.
TEST_F(CoursePageTest, TheHomePageSaysWhatWaitsInEachCourse) {
  startWithCourses();
  auto rowOf = [&](const std::string& id) {
    for (const CourseRow& row : courses().shownRows())
      if (row.id.text() == id) return row;
    return CourseRow{};
  };
  ASSERT_TRUE(runUntil([&] { return rowOf("118").toGrade == 16; }));
  EXPECT_EQ(rowOf("204").toGradeText(), "") << "no count, no text";
  EXPECT_EQ(courses().workTotal(), "16 to grade in 1 course");
  bool drawn = false;
  for (Gtk::Widget* label : testing::findAll(courses(), "to-grade"))
    drawn |= label->get_mapped() && dynamic_cast<Gtk::Label&>(*label).get_text() == "16 to grade";
  EXPECT_TRUE(drawn) << "the count is on the course's row";
  bool told = false;
  for (Gtk::Widget* child : find<Gtk::ListBox>(root(), "course-list").get_children())
    told |= child->get_accessible()->get_name() == "Data Structures (Fall)" &&
            child->get_accessible()->get_description() == "16 to grade";
  EXPECT_TRUE(told) << "a screen reader hears it with the course";
  auto ids = [this] {
    std::vector<std::string> out;
    for (const CourseRow& row : courses().shownRows()) out.push_back(row.id.text());
    return out;
  };
  EXPECT_EQ(ids(), (std::vector<std::string>{"204", "1201", "118"})) << "the usual order first";
  testing::clickOn(window(), courses().workFirstChoice());
  ASSERT_TRUE(runUntil([&] { return ids().front() == "118"; }));
  EXPECT_EQ(ids(), (std::vector<std::string>{"118", "204", "1201"}));
  // Off again from the keyboard, where the press left the focus.
  ASSERT_TRUE(courses().workFirstChoice().has_focus());
  testing::typeKeys(window(), {"space"});
  ASSERT_TRUE(runUntil([&] { return ids().front() == "204"; }));
}

TEST_F(CoursePageTest, OpeningACourseShowsTheDialogUntilItIsLoaded) {
  startWithCourses();
  sim().addFault(Fault::delay("/api/v1/courses/118/groups", 300));
  courses().pressCourse("118");
  // Once the computer is found to keep no copy of the course.
  ASSERT_TRUE(runUntil([this] { return dialog().isOpen(); }));
  EXPECT_EQ(dialog().headline(), "Retrieving data");
  EXPECT_FALSE(root().navigator().get_sensitive()) << "the cover takes every press";
  ASSERT_TRUE(runUntil([this] { return !dialog().progressText().empty(); }))
      << "it says what it fetches";
  EXPECT_TRUE(dialog().isOpen());
  ASSERT_TRUE(runUntil([this] { return page() != nullptr; }));
  EXPECT_FALSE(dialog().isOpen());
  EXPECT_TRUE(root().navigator().get_sensitive());
  EXPECT_EQ(page()->title(), "Data Structures (Fall) (118)");
  EXPECT_EQ(page()->students().headingText(), "Students (8)");
  EXPECT_EQ(page()->groups().headingText(), "Student Groups (2)");
  EXPECT_EQ(page()->syncText(), "All changes saved");
}

TEST_F(CoursePageTest, ACourseRowOpensByItsAccessibleAction) {
  startWithCourses();
  AtkObject* row = nullptr;
  for (Gtk::Widget* child : find<Gtk::ListBox>(root(), "course-list").get_children()) {
    AtkObject* accessible = gtk_widget_get_accessible(child->gobj());
    if (std::string(atk_object_get_name(accessible)) == "Data Structures (Fall)") row = accessible;
  }
  ASSERT_NE(row, nullptr);
  ASSERT_TRUE(ATK_IS_ACTION(row)) << "assistive tools that work by actions can open a course";
  ASSERT_EQ(atk_action_get_n_actions(ATK_ACTION(row)), 1);
  EXPECT_STREQ(atk_action_get_name(ATK_ACTION(row), 0), "activate");
  EXPECT_TRUE(atk_action_do_action(ATK_ACTION(row), 0));
  ASSERT_TRUE(runUntil([this] { return page() != nullptr; }));
  EXPECT_EQ(page()->title(), "Data Structures (Fall) (118)");
}

TEST_F(CoursePageTest, CancelAbandonsASlowLoadAndStaysHome) {
  startWithCourses();
  // Each group's members listed on their own, to see how far a load went.
  sim().setGroupsEmbedUsers(false);
  sim().addFault(Fault::delay("/api/v1/courses/118/groups", 5000));
  courses().pressCourse("118");
  ASSERT_TRUE(runUntil([this] { return !sim().requestsTo("/api/v1/courses/118/groups").empty(); }));
  dialog().cancelButton().clicked();
  EXPECT_FALSE(dialog().isOpen());
  EXPECT_EQ(root().navigator().depth(), 1u);

  // Opening again works, and only that load opens a page.
  sim().clearFaults();
  openCourse();
  testing::drainMainLoop();
  EXPECT_EQ(root().navigator().depth(), 2u);
  // The groups' members are asked once, by the second load; the course page asks for the
  // assignment groups again for its queue, so those are not counted here.
  for (const char* group : {"7702", "7710"})
    EXPECT_EQ(sim().requestsTo(std::string("/api/v1/groups/") + group + "/memberships").size(), 1u)
        << "the abandoned load went no further";
}

struct LoadFailure {
  const char* name;
  Fault fault;
  bool opens;
  const char* message;
};

class LoadFailureTest : public CoursePageTest, public ::testing::WithParamInterface<LoadFailure> {};

TEST_P(LoadFailureTest, SaysWhatWentWrongAtTheBottom) {
  startWithCourses();
  sim().addFault(GetParam().fault);
  courses().pressCourse("118");
  Toast& toast = root().toast();
  ASSERT_TRUE(runUntil([&toast] { return toast.showing(); }));
  EXPECT_FALSE(dialog().isOpen());
  EXPECT_EQ(page() != nullptr, GetParam().opens);
  EXPECT_NE(toast.text().find(GetParam().message), std::string::npos) << toast.text();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LoadFailureTest,
    ::testing::Values(
        LoadFailure{"Unreachable", Fault::drop("/api/v1/courses/118/users"), false,
                    "Data Structures (Fall) could not be opened: Canvas could not be reached."},
        LoadFailure{"FilesSearchThrottled", Fault::throttle("/api/v1/courses/118/files"), true,
                    "The grading arrangement could not be fetched (Canvas is limiting requests"}),
    [](const auto& info) { return std::string(info.param.name); });

// Canvas has not said yet who is signed in (the token was just changed): a claim asks first and
// names the user Canvas names; when Canvas cannot say, nothing is claimed and the user is told.
TEST_F(CoursePageTest, AClaimBeforeTheUserIsKnownWaitsForCanvasToNameThem) {
  startWithCourses();
  openCourse();
  state().currentUser.reset();
  students().press({"3101"}, Part::claim);
  ASSERT_TRUE(runUntil([this] { return serverGrader("students", "3101") == kMe; }));
  EXPECT_EQ(state().currentUser->id, kMe);

  state().currentUser.reset();
  sim().addFault(Fault::drop("/api/v1/users/self"));
  const std::size_t uploads = sim().requestsTo("/upload").size();
  students().press({"3102"}, Part::claim);
  Toast& toast = root().toast();
  ASSERT_TRUE(runUntil([&toast] { return toast.text().rfind("Not claimed: ", 0) == 0; }));
  EXPECT_EQ(students().rowAt({"3102"})->claimText, "claim");
  EXPECT_EQ(sim().requestsTo("/upload").size(), uploads);
  EXPECT_FALSE(state().currentUser.has_value()) << "no user from an older sign-in";
}

TEST_F(CoursePageTest, ClaimAndReleaseReachTheServersFile) {
  startWithCourses();
  openCourse();
  KeyedTree& tree = students();
  EXPECT_EQ(tree.topKeys().size(), 8u);
  const KeyedRow* amara = tree.rowAt({"3101"});
  ASSERT_NE(amara, nullptr);
  EXPECT_EQ(amara->claimText, "claim");
  EXPECT_EQ(cellName(tree, 0, 1), "Claim Amara Okafor");

  // Opened, then claimed: it stays open and gains the grader line; the label changes at once.
  tree.press({"3101"}, Part::row);
  EXPECT_TRUE(tree.expanded({"3101"}));
  tree.press({"3101"}, Part::claim);
  EXPECT_EQ(tree.rowAt({"3101"})->claimText, "claimed");
  EXPECT_TRUE(tree.expanded({"3101"}));
  ASSERT_NE(tree.rowAt({"3101", "3101_grader"}), nullptr);
  EXPECT_EQ(tree.rowAt({"3101", "3101_grader"})->text, "graded by: Dana Whitfield");
  EXPECT_EQ(cellName(tree, 2, 2), "Release Amara Okafor") << "rows: student, groups, grader";
  EXPECT_EQ(page()->students().headingText(), "Students (8)");
  ASSERT_TRUE(runUntil([this] { return serverGrader("students", "3101") == kMe; }));
  ASSERT_TRUE(runUntil([this] { return page()->syncText() == "All changes saved"; }));

  tree.press({"3101", "3101_grader"}, Part::release);
  EXPECT_EQ(tree.rowAt({"3101"})->claimText, "claim");
  EXPECT_EQ(tree.rowAt({"3101", "3101_grader"}), nullptr);
  ASSERT_TRUE(runUntil([this] { return serverGrader("students", "3101").empty(); }))
      << "the entry stays, without a grader";

  // A group claim, the same way.
  groups().press({"Team 2"}, Part::claim);
  EXPECT_EQ(groups().rowAt({"Team 2"})->text, "Team 2 (4 members)\ngraded by: Dana Whitfield");
  ASSERT_TRUE(runUntil([this] { return serverGrader("groups", "7710") == kMe; }));
}

// Ctrl+F, typing, a filter and Escape, all through the keyboard.
TEST_F(CoursePageTest, TheSearchFieldNarrowsTheRowsWithTheFilter) {
  startWithCourses();
  openCourse();
  StudentsView& view = page()->students();
  KeyedTree& tree = view.tree();
  testing::typeKeys(window(), {"ctrl+f"});
  ASSERT_TRUE(runUntil([&] { return view.search().is_focus(); }));
  testing::typeKeys(window(), {"A", "n"});
  ASSERT_TRUE(runUntil([&] { return tree.topKeys().size() == 2; }));
  EXPECT_EQ(tree.topKeys(), (std::vector<std::string>{"3105", "3107"})) << "Tanaka, Hannah";
  EXPECT_EQ(view.headingText(), "Students (8)");
  tree.press({"3105"}, Part::claim);
  view.chooseFilter(StudentGroupFilter::unclaimed);
  EXPECT_EQ(tree.topKeys(), (std::vector<std::string>{"3107"}));
  view.search().grab_focus();
  testing::typeKeys(window(), {"Escape"});
  ASSERT_TRUE(runUntil([&] { return view.search().get_text().empty(); }));
  ASSERT_TRUE(runUntil([&] { return tree.topKeys().size() == 7; }));
  EXPECT_NE(page(), nullptr) << "Escape in the field stays on the page";
  testing::typeKeys(window(), {"ctrl+f"});
  ASSERT_TRUE(runUntil([&] { return page()->groups().search().is_focus(); }))
      << "Ctrl+F in the students' field goes on to the groups'";
  testing::typeKeys(window(), {"ctrl+f"});
  ASSERT_TRUE(runUntil([&] { return view.search().is_focus(); })) << "and back";
  // From a list too: its own search pop-up does not take the key.
  tree.view().grab_focus();
  ASSERT_TRUE(runUntil([&] { return tree.view().is_focus(); }));
  testing::typeKeys(window(), {"ctrl+f"});
  ASSERT_TRUE(runUntil([&] { return view.search().is_focus(); })) << "from the students' list";
}

// Dividing the students between the two TAs: one upload carries every claim, the staff panel
// shows the preview's totals, and Undo puts back all but what was changed in between.
// A moderated assignment graded by student: the dialog ticks three members, gives the students
// to the two Canvas lets take part, and says so on the screen.
TEST_F(CoursePageTest, DivideKeepsAModeratedAssignmentWithinItsGraders) {
  for (Json& group : sim().data()["assignment_groups"]["118"])
    for (Json& assignment : group["assignments"])
      if (assignment["id"] == 9001) {
        assignment["moderated_grading"] = true;
        assignment["grader_count"] = 2;
      }
  startWithCourses();
  openCourse();
  state().setGrading("9001", "118", AssignmentGrading("9001", Grading::byStudent));
  ASSERT_TRUE(waitUntilQuietGui());
  testing::clickOn(window(), page()->students().divideButton());
  ASSERT_TRUE(runUntil([&] { return page()->students().divideDialog() != nullptr; }));
  DivideDialog& dialog = *page()->students().divideDialog();
  testing::clickOn(dialog, dialog.staffCheck("1001"));
  ASSERT_TRUE(runUntil([&] { return dialog.plan().shares.size() == 3u; }));
  ASSERT_TRUE(dialog.plan().moderation);
  EXPECT_EQ(dialog.noteText(),
            "Limited to their own sections, so given only those: Ravi Menon.\n"
            "Binary heap is moderated: Canvas lets 2 graders take part; left out: Ravi Menon.");
  EXPECT_EQ(dialog.plan().shares[2].gets, 0);
  testing::drainMainLoop(std::chrono::milliseconds(200));
  testing::onScreen(window())->save("/tmp/gradeloom-divide-moderated.png", "png");
  EXPECT_TRUE(testing::paintedOnScreen(dialog));
}

TEST_F(CoursePageTest, DivideInOneUploadAndUndo) {
  startWithCourses();
  openCourse();
  ASSERT_TRUE(runUntil([&] { return !state().uploading(); }));
  const std::size_t uploadsBefore = sim().requestsTo("/upload").size();
  testing::clickOn(window(), page()->students().divideButton());
  ASSERT_TRUE(runUntil([&] { return page()->students().divideDialog() != nullptr; }));
  DivideDialog& dialog = *page()->students().divideDialog();
  EXPECT_TRUE(testing::paintedOnScreen(dialog)) << "over the course page, as the X server shows it";
  EXPECT_TRUE(dialog.staffCheck("2411").get_active()) << "the user";
  EXPECT_TRUE(dialog.staffCheck("2412").get_active()) << "a TA";
  EXPECT_FALSE(dialog.staffCheck("1001").get_active()) << "a teacher is not ticked";
  ASSERT_EQ(dialog.plan().shares.size(), 2u);
  EXPECT_EQ(dialog.plan().shares[0].total, 4);
  EXPECT_EQ(dialog.plan().shares[1].total, 4);
  dialog.divide();
  ASSERT_TRUE(runUntil([&] { return serverGrader("students", "3108") == "2412"; }));
  ASSERT_TRUE(runUntil([&] { return !state().uploading(); }));
  EXPECT_EQ(sim().requestsTo("/upload").size(), uploadsBefore + 1) << "one upload";
  // Ravi Menon may grade only Section 2's students: those are his, Section 1's the user's.
  for (const char* id : {"3101", "3103", "3105", "3107"})
    EXPECT_EQ(serverGrader("students", id), testing::kMe) << id;
  for (const char* id : {"3102", "3104", "3106"})
    EXPECT_EQ(serverGrader("students", id), "2412") << id;
  EXPECT_EQ(page()->staff().rows()[0]->row().lines[1], "4 students");
  EXPECT_EQ(page()->staff().rows()[2]->row().lines[1], "4 students");
  EXPECT_EQ(root().toast().text(), "Divided 8 students among 2 staff");
  // Everything is claimed now: the dialog says why it cannot divide.
  page()->students().divideButton().clicked();
  ASSERT_TRUE(runUntil([&] { return page()->students().divideDialog()->get_mapped(); }));
  EXPECT_EQ(page()->students().divideDialog()->noteText(),
            std::string("Limited to their own sections, so given only those: Ravi Menon.\n") +
                DivideDialog::kNothingToDivide);
  page()->students().divideDialog()->hide();

  // Changed in between (not through the panel, whose own message would replace this one): it
  // stays as it is now.
  state().setStudentGrading("118", StudentGrading("3101", std::nullopt), "3101");
  ASSERT_TRUE(runUntil([&] { return serverGrader("students", "3101").empty(); }));
  ASSERT_TRUE(runUntil([&] { return !state().uploading(); }));
  root().toast().actionButton().clicked();
  ASSERT_TRUE(runUntil([&] { return serverGrader("students", "3108").empty(); }));
  for (const char* id : {"3102", "3103", "3104", "3105", "3106", "3107"})
    EXPECT_EQ(serverGrader("students", id), "") << id;
  EXPECT_EQ(root().toast().text(), "7 of 8 put back; the others were changed since.");
}

// By section: each TA gets a whole section; the one limited to theirs is told so in the preview.
TEST_F(CoursePageTest, DivideBySection) {
  startWithCourses();
  openCourse();
  ASSERT_TRUE(runUntil([&] { return !state().uploading(); }));
  testing::clickOn(window(), page()->students().divideButton());
  ASSERT_TRUE(runUntil([&] { return page()->students().divideDialog() != nullptr; }));
  DivideDialog& dialog = *page()->students().divideDialog();
  ASSERT_TRUE(runUntil([&] { return dialog.bySection().get_mapped(); })) << "two sections";
  // A long section name: the column of sections takes its share, not more of the screen.
  state().courseInfo("118")->sectionsById.find(SectionId("140"))->name =
      "Section 1 \u2014 Tuesdays and Thursdays, the afternoon laboratory in the east building";
  testing::drainMainLoop(std::chrono::milliseconds(200));
  const int width = dialog.get_allocated_width();
  testing::clickOn(dialog, dialog.bySection());
  ASSERT_TRUE(runUntil([&] { return dialog.bySection().get_active(); }));
  testing::drainMainLoop(std::chrono::milliseconds(200));
  EXPECT_EQ(dialog.get_allocated_width(), width) << "the dialog keeps its width";
  EXPECT_FALSE(dialog.mix().get_sensitive()) << "whole sections are not dealt out";
  ASSERT_EQ(dialog.plan().shares.size(), 2u);
  EXPECT_EQ(dialog.plan().shares[0].sections, (std::vector<SectionId>{SectionId("140")}));
  EXPECT_EQ(dialog.plan().shares[1].sections, (std::vector<SectionId>{SectionId("141")}))
      << "Ravi Menon may grade only Section 2";
  EXPECT_EQ(dialog.noteText(), "Limited to their own sections, so given only those: Ravi Menon.");
  testing::drainMainLoop(std::chrono::milliseconds(200));
  testing::onScreen(dialog)->save("/tmp/gradeloom-divide-by-section.png", "png");
  dialog.divide();
  ASSERT_TRUE(runUntil([&] { return serverGrader("students", "3108") == "2412"; }));
  ASSERT_TRUE(runUntil([&] { return !state().uploading(); }));
  for (const char* id : {"3101", "3103", "3105", "3107"})
    EXPECT_EQ(serverGrader("students", id), testing::kMe) << id;
  for (const char* id : {"3102", "3104", "3106"}) EXPECT_EQ(serverGrader("students", id), "2412");
}

// A single claim or release says so at the bottom with Undo; Undo puts back what was there,
// unless the entry was changed since.
TEST_F(CoursePageTest, AClaimOrAReleaseIsUndoneFromItsMessage) {
  startWithCourses();
  openCourse();
  students().press({"3101"}, Part::claim);
  EXPECT_EQ(root().toast().text(), "Claimed Amara Okafor");
  ASSERT_TRUE(runUntil([&] { return serverGrader("students", "3101") == kMe; }));
  root().toast().actionButton().clicked();
  EXPECT_EQ(students().rowAt({"3101"})->claimText, "claim");
  ASSERT_TRUE(runUntil([&] { return serverGrader("students", "3101").empty(); }));

  students().press({"3101"}, Part::claim);
  ASSERT_TRUE(runUntil([&] { return serverGrader("students", "3101") == kMe; }));
  students().press({"3101", "3101_grader"}, Part::release);
  EXPECT_EQ(root().toast().text(), "Released Amara Okafor");
  root().toast().actionButton().clicked();
  EXPECT_EQ(students().rowAt({"3101"})->claimText, "claimed") << "the claim is back";
  ASSERT_TRUE(
      runUntil([&] { return serverGrader("students", "3101") == kMe && !state().uploading(); }));

  const std::string groupKey = groups().topKeys()[0];
  const std::string group = groups().rowAt({groupKey})->subject;
  groups().press({groupKey}, Part::claim);
  EXPECT_EQ(root().toast().text(), "Claimed " + groups().rowAt({groupKey})->nameForActions());
  // Taken by someone else since: Undo leaves it.
  state().setGroupGrading("118", GroupGrading(GroupId(group), "2412"), GroupId(group));
  root().toast().actionButton().clicked();
  EXPECT_EQ(root().toast().text(), "Not undone: it was changed since.");
  ASSERT_TRUE(runUntil([&] { return !state().uploading(); }));
  EXPECT_EQ(serverGrader("groups", group), "2412");

  // Taking a colleague's claim over names the colleague; Undo gives it back.
  const std::string colleague = state().courseInfo("118")->ta(UserId("2412"))->user->name;
  groups().press({groupKey}, Part::claim);
  EXPECT_EQ(root().toast().text(),
            "Took " + groups().rowAt({groupKey})->nameForActions() + " from " + colleague);
  ASSERT_TRUE(runUntil([&] { return serverGrader("groups", group) == kMe; }));
  root().toast().actionButton().clicked();
  ASSERT_TRUE(runUntil([&] { return serverGrader("groups", group) == "2412"; }));
}

// The claim label says who holds the student and what a press does, under the pointer as to a
// screen reader; one's own claims are told apart.
TEST_F(CoursePageTest, TheClaimLabelSaysWhoHoldsTheStudent) {
  startWithCourses();
  openCourse();
  state().setStudentGrading("118", StudentGrading("3102", "2412"), "3102");
  students().press({"3101"}, Part::claim);
  ASSERT_TRUE(runUntil([&] { return serverGrader("students", "3102") == "2412"; }));
  const std::string colleague = state().courseInfo("118")->ta(UserId("2412"))->user->name;
  const std::string theirs = "Claimed by " + colleague + " — press to take over";
  EXPECT_EQ(students().rowAt({"3102"})->claimName(), theirs);
  EXPECT_EQ(students().rowAt({"3101"})->claimName(), "Claimed by you");
  EXPECT_EQ(students().rowAt({"3101"})->claimTone, RowTone::claimedByMe);
  EXPECT_EQ(students().rowAt({"3103"})->claimName(), "Claim " + students().rowAt({"3103"})->text);

  // The tooltip of each claim label, where it is drawn.
  Gtk::TreeView& view = students().view();
  testing::drainMainLoop(std::chrono::milliseconds(600));
  auto tooltipOver = [&](const std::string& key) {
    const std::vector<std::string> keys = students().topKeys();
    const int index = static_cast<int>(std::find(keys.begin(), keys.end(), key) - keys.begin());
    // The middle of the claim label's cell, where the row is drawn.
    const int x = view.get_column(1)->get_x_offset() + view.get_column(1)->get_width() / 2;
    int top = -1, bottom = -1;
    for (int y = 0; y < view.get_allocated_height(); ++y) {
      Gtk::TreeModel::Path path;
      Gtk::TreeViewColumn* column = nullptr;
      int cellX = 0, cellY = 0;
      if (view.get_path_at_pos(x, y, path, column, cellX, cellY) && path.size() == 1 &&
          path[0] == index) {
        if (top < 0) top = y;
        bottom = y;
      }
    }
    if (top < 0) return std::string("(the row is not drawn)");
    int windowX = 0, windowY = 0, widgetX = 0, widgetY = 0;
    view.convert_bin_window_to_widget_coords(x, (top + bottom) / 2, widgetX, widgetY);
    view.translate_coordinates(window(), widgetX, widgetY, windowX, windowY);
    testing::movePointerTo(window(), windowX, windowY);
    std::string shown;
    runUntil([&] { return !(shown = testing::shownTooltip()).empty(); });
    testing::movePointerTo(window(), 0, 0);
    runUntil([&] { return testing::shownTooltip().empty(); });
    return shown;
  };
  EXPECT_EQ(tooltipOver("3102"), theirs);
  EXPECT_EQ(tooltipOver("3101"), "Claimed by you");
}

// A course of several sections: the students panel narrows to one, and "Claim section" claims
// its unclaimed students in one upload, with Undo.
TEST_F(CoursePageTest, TheSectionFilterAndClaimSection) {
  startWithCourses();
  openCourse();
  state().setStudentGrading("118", StudentGrading("3104", "2412"), "3104");
  ASSERT_TRUE(runUntil([&] { return serverGrader("students", "3104") == "2412"; }));
  ASSERT_TRUE(runUntil([&] { return !state().uploading(); }));
  StudentsView& panel = page()->students();
  ASSERT_TRUE(panel.sectionChoice().get_mapped()) << "two sections: the filter shows";
  EXPECT_EQ(panel.sectionChoice().get_active_text(), "All sections");
  EXPECT_FALSE(panel.claimSectionButton().get_sensitive()) << "no section chosen";
  EXPECT_EQ(students().topKeys().size(), 8u);

  panel.sectionChoice().set_active_id("141");
  EXPECT_EQ(panel.sectionChoice().get_active_text(), "Section 2 — 3 unclaimed of 4");
  EXPECT_EQ(students().topKeys(), (std::vector<std::string>{"3102", "3104", "3106", "3108"}));
  ASSERT_TRUE(panel.claimSectionButton().get_sensitive());
  testing::onScreen(window())->save("/tmp/gradeloom-claim-section.png", "png");

  const std::size_t uploadsBefore = sim().requestsTo("/upload").size();
  testing::clickOn(window(), panel.claimSectionButton());
  ASSERT_TRUE(runUntil([&] { return root().toast().text() == "Claimed 3 students of Section 2"; }));
  ASSERT_TRUE(runUntil([&] { return serverGrader("students", "3108") == kMe; }));
  ASSERT_TRUE(runUntil([&] { return !state().uploading(); }));
  EXPECT_EQ(sim().requestsTo("/upload").size(), uploadsBefore + 1) << "one upload";
  for (const char* id : {"3102", "3106", "3108"}) EXPECT_EQ(serverGrader("students", id), kMe);
  EXPECT_EQ(serverGrader("students", "3104"), "2412") << "a colleague's claim stays";
  EXPECT_EQ(serverGrader("students", "3101"), "none") << "another section's student";
  EXPECT_FALSE(panel.claimSectionButton().get_sensitive()) << "nobody left to claim";
  EXPECT_EQ(panel.sectionChoice().get_active_text(), "Section 2 — 0 unclaimed of 4");

  root().toast().actionButton().clicked();
  ASSERT_TRUE(runUntil([&] { return serverGrader("students", "3108").empty(); }));
  ASSERT_TRUE(runUntil([&] { return !state().uploading(); }));
  for (const char* id : {"3102", "3106"}) EXPECT_EQ(serverGrader("students", id), "");
  EXPECT_EQ(serverGrader("students", "3104"), "2412");

  panel.sectionChoice().set_active_id("");
  EXPECT_EQ(students().topKeys().size(), 8u);
}

TEST_F(CoursePageTest, FiltersNarrowTheListAndKeepExpansion) {
  startWithCourses();
  openCourse();
  StudentsView& view = page()->students();
  KeyedTree& tree = view.tree();
  tree.press({"3102"}, Part::row);
  tree.press({"3103"}, Part::claim);
  view.chooseFilter(StudentGroupFilter::mine);
  EXPECT_EQ(tree.topKeys(), (std::vector<std::string>{"3103"}));
  EXPECT_EQ(view.headingText(), "Students (8)");
  view.chooseFilter(StudentGroupFilter::unclaimed);
  EXPECT_EQ(tree.topKeys().size(), 7u);
  EXPECT_TRUE(tree.expanded({"3102"})) << "hidden under Mine, open again when back";
  // Under Unclaimed a claim makes the row go at once.
  tree.press({"3102"}, Part::claim);
  EXPECT_EQ(tree.rowAt({"3102"}), nullptr);
  view.chooseFilter(StudentGroupFilter::all);
  EXPECT_TRUE(tree.expanded({"3102"}));
  EXPECT_EQ(tree.topKeys().size(), 8u);
}

TEST_F(CoursePageTest, GroupsAndNamesAsTheServerGivesThem) {
  // A name with markup characters, a student in both teams, an empty group, a group with a
  // member who is not a student, and a second group named like the first.
  Json& data = sim().data();
  data["enrollments"]["118"][0]["user"]["name"] = "<b>&amp; Amara";
  data["groups"]["118"].push_back(
      Json{{"id", 7720}, {"name", "Empty"}, {"members_count", 0}, {"course_id", 118}});
  data["groups"]["118"].push_back(
      Json{{"id", 7730}, {"name", "Team 1"}, {"members_count", 2}, {"course_id", 118}});
  data["memberships"]["7720"] = Json::array();
  data["memberships"]["7730"] = Json::array(
      {Json{{"id", 1}, {"group_id", 7730}, {"user_id", 3101}, {"workflow_state", "accepted"}},
       Json{{"id", 2}, {"group_id", 7730}, {"user_id", 1001}, {"workflow_state", "accepted"}}});
  startWithCourses();
  openCourse();

  const KeyedRow* amara = students().rowAt({"3101"});
  ASSERT_NE(amara, nullptr);
  EXPECT_EQ(amara->text, "<b>&amp; Amara");
  Gtk::TreeModel::iterator first = students().view().get_model()->children().begin();
  Glib::ustring shown;
  first->get_value(1, shown);
  EXPECT_EQ(shown, "<b>&amp; Amara") << "shown as text, never as markup";
  EXPECT_EQ(students().rowAt({"3101", "3101_groups"})->text, "groups: Team 1 Team 1");

  EXPECT_EQ(page()->groups().headingText(), "Student Groups (4)");
  EXPECT_EQ(groups().topKeys(), (std::vector<std::string>{"Team 1", "Team 2", "Team 1 #7730"}));
  EXPECT_EQ(groups().rowAt({"Team 1 #7730", "1001"})->text, "1001");
  EXPECT_EQ(groups().rowAt({"Team 1 #7730", "3101"})->text, "<b>&amp; Amara");
}

TEST_F(CoursePageTest, TheTimersFetchOnTheirPeriodsAndStopWithThePage) {
  startWithCourses();
  clock().advance(1000);  // the home page's one-shot settings check is over
  std::size_t timersBefore = clock().pending();
  openCourse();
  // Reads of the shared file, by their first listing (a course without the file is listed a
  // second time by name).
  auto searches = [this] {
    const auto listings = sim().requestsTo("/api/v1/courses/118/files");
    return static_cast<std::size_t>(std::count_if(
        listings.begin(), listings.end(),
        [](const auto& r) { return r.query.find("content_types") != std::string::npos; }));
  };
  auto ungraded = [this] {
    return sim().requestsTo("/api/v1/courses/118/students/submissions").size();
  };
  // The load's own search, then the page's first fetch of each (the waiting work in one part
  // for each of the three assignments).
  ASSERT_TRUE(runUntil([&] { return searches() == 2 && ungraded() == 3; }));
  // Answered too: a refresh never starts while a listing of the course runs.
  ASSERT_TRUE(runUntil([&] { return !state().busy(); }));
  EXPECT_EQ(clock().pending(), timersBefore + 2);

  clock().advance(SingleCoursePage::kConfigFilePeriodMs - 1);
  clock().advance(1);
  ASSERT_TRUE(runUntil([&] { return searches() == 3; }));
  clock().advance(SingleCoursePage::kUngradedPeriodMs - SingleCoursePage::kConfigFilePeriodMs);
  // The refresh of the waiting work: what was submitted since, and what was graded since.
  ASSERT_TRUE(runUntil([&] { return searches() == 12 && ungraded() == 5; }));

  // Back home: the page's timers are gone; time moving on starts nothing.
  page()->backButton()->clicked();
  ASSERT_EQ(root().navigator().depth(), 1u);
  EXPECT_EQ(clock().pending(), timersBefore);
  clock().advance(SingleCoursePage::kUngradedPeriodMs * 2);
  // A request of our own, answered: anything the timers had started would be logged first.
  testing::await(state().getSelf());
  EXPECT_EQ(searches(), 12u);
  EXPECT_EQ(ungraded(), 5u);
}

TEST_F(CoursePageTest, AColleaguesClaimShowsAfterOneRefreshAndAnUnchangedCopyRebuildsNothing) {
  startWithCourses();
  openCourse();
  auto searches = [this] { return sim().requestsTo("/api/v1/courses/118/files").size(); };
  auto idleAfter = [&](std::size_t count) {
    return runUntil([&] { return searches() >= count && !state().busy(); });
  };
  ASSERT_TRUE(idleAfter(2));
  ASSERT_EQ(students().rowAt({"3104"})->claimText, "claim");

  // A colleague's copy uploads a claim on 3104.
  sim().putFile("118", "gradeloom_config.json",
                R"({"assignments":{},"students":{"3104":{"studentId":"3104","graderId":"2412"}},)"
                R"("groups":{}})",
                "2030-01-01T00:00:00Z");
  clock().advance(SingleCoursePage::kConfigFilePeriodMs);
  ASSERT_TRUE(runUntil([this] {
    return students().rowAt({"3104", "3104_grader"}) != nullptr;
  })) << "the row shows the colleague's claim after one refresh";
  EXPECT_EQ(students().rowAt({"3104", "3104_grader"})->text, "graded by: Ravi Menon");
  EXPECT_EQ(students().rowAt({"3104"})->claimText, "claimed");

  // The same copy again: nothing to show, nothing rebuilt.
  int notified = 0;
  sigc::connection counting = state().addListener([&] { ++notified; });
  const std::size_t before = searches();
  clock().advance(SingleCoursePage::kConfigFilePeriodMs);
  ASSERT_TRUE(idleAfter(before + 1));
  EXPECT_EQ(notified, 0);
  counting.disconnect();
}

TEST_F(CoursePageTest, AClaimThatYieldsToAColleaguesIsToldByNameUntilDismissed) {
  startWithCourses();
  openCourse();
  ASSERT_TRUE(runUntil([this] {
    return sim().requestsTo("/api/v1/courses/118/files").size() >= 2 && !state().busy();
  }));
  // A colleague claims 3104 after our last read; we press "claim" on the stale row.
  sim().putFile("118", "gradeloom_config.json",
                R"({"assignments":{},"students":{"3104":{"studentId":"3104","graderId":"2412"}},)"
                R"("groups":{}})",
                "2030-01-01T00:00:00Z");
  students().press({"3104"}, Part::claim);
  ASSERT_TRUE(waitUntilQuietGui());
  const std::string student = state().courseInfo("118")->student("3104")->user->name;
  Toast& toast = root().toast();
  EXPECT_TRUE(toast.showing());
  EXPECT_EQ(toast.text(), "Ravi Menon claimed " + student + " first; your claim was not saved.");
  EXPECT_EQ(page()->syncText(), "1 change not saved: a colleague's came first");
  EXPECT_EQ(students().rowAt({"3104", "3104_grader"})->text, "graded by: Ravi Menon");
  EXPECT_EQ(serverGrader("students", "3104"), "2412");

  Gtk::Button& dismiss = find<Gtk::Button>(*page(), "dismiss-yielded");
  EXPECT_TRUE(shown(dismiss));
  dismiss.clicked();
  EXPECT_EQ(page()->syncText(), "All changes saved");
  EXPECT_FALSE(dismiss.get_visible());
}

TEST_F(CoursePageTest, ADeletedSharedFileIsSaidWithARestoreAction) {
  sim().putFile("118", "gradeloom_config.json",
                R"({"assignments":{},"students":{"3104":{"studentId":"3104","graderId":"2412"}},)"
                R"("groups":{}})",
                "2026-12-14T09:00:00Z");
  startWithCourses();
  openCourse();
  auto searches = [this] { return sim().requestsTo("/api/v1/courses/118/files").size(); };
  ASSERT_TRUE(runUntil([&] { return searches() >= 2 && !state().busy(); }));
  sim().deleteFiles("118", "gradeloom_config.json");
  clock().advance(SingleCoursePage::kConfigFilePeriodMs);
  // Said at the top of the page until it is resolved, with the action that resolves it.
  LastingNotice& notice = page()->notice();
  ASSERT_TRUE(runUntil([&] { return notice.telling(); }));
  EXPECT_EQ(notice.text(),
            "The shared grading arrangement was deleted from the course's Files; it is empty now.");
  EXPECT_EQ(students().rowAt({"3104"})->claimText, "claim");
  clock().advance(60 * 1000);
  ASSERT_TRUE(waitUntilQuietGui());
  EXPECT_TRUE(notice.telling()) << "still there after a minute";
  testing::drainMainLoop(std::chrono::milliseconds(200));
  testing::onScreen(window())->save("/tmp/gradeloom-file-deleted.png", "png");
  ASSERT_EQ(notice.actionButton().get_label(), "Restore");
  testing::clickOn(window(), notice.actionButton());
  ASSERT_TRUE(runUntil([this] { return serverGrader("students", "3104") == "2412"; }));
  EXPECT_EQ(students().rowAt({"3104"})->claimText, "claimed");
  EXPECT_FALSE(notice.telling());
}

// A token refused while a course is open: the bar says so until the user goes to the
// preferences or closes it.
TEST_F(CoursePageTest, ARefusedTokenIsSaidAtTheTopOfTheCoursePage) {
  startWithCourses();
  openCourse();
  ASSERT_TRUE(waitUntilQuietGui());
  state().token = "revoked";
  page()->reload();
  LastingNotice& notice = page()->notice();
  ASSERT_TRUE(runUntil([&] { return notice.telling(); }));
  EXPECT_EQ(notice.text(), AppMenu::kTokenRefused);
  EXPECT_FALSE(root().toast().showing()) << "said once, in the bar";
  testing::clickOn(window(), notice.actionButton());
  ASSERT_TRUE(runUntil([&] { return dynamic_cast<ServerPrefsView*>(root().navigator().top()); }));
  EXPECT_FALSE(notice.telling());
}

// Closing a page or the whole window with work in flight: the work ends on its own, the
// state object still gets its results, and nothing touches a screen that is gone (the asan
// preset shows any such access).
TEST_F(CoursePageTest, ClosingThePageWithFetchesAndAnUploadInFlight) {
  startWithCourses();
  openCourse();
  ASSERT_TRUE(runUntil([this] {
    return state().courseInfo("118")->ungraded(kMe).size() > 0 ||
           !sim().requestsTo("/api/v1/courses/118/students").empty();
  }));
  sim().addFault(Fault::delay("/api/v1/courses/118/files", 300));
  sim().addFault(Fault::delay("/api/v1/courses/118/students/submissions", 300));
  clock().advance(SingleCoursePage::kUngradedPeriodMs);  // a fetch of each starts
  students().press({"3104"}, Part::claim);               // and an upload
  page()->backButton()->clicked();
  ASSERT_EQ(root().navigator().depth(), 1u);
  ASSERT_TRUE(runUntil([this] { return serverGrader("students", "3104") == kMe; }));
  ASSERT_TRUE(runUntil([this] { return !state().uploading(); }));
}

TEST_F(CoursePageTest, ClosingTheWindowWhileTheCourseLoads) {
  startWithCourses();
  sim().addFault(Fault::delay("/api/v1/courses/118/groups", 300));
  courses().pressCourse("118");
  ASSERT_TRUE(runUntil([this] { return !sim().requestsTo("/api/v1/courses/118/groups").empty(); }));
  closeApp();
  // The delayed answer arrives after the window is gone.
  testing::drainMainLoop(std::chrono::milliseconds(500));
}

}  // namespace
}  // namespace gradeloom
