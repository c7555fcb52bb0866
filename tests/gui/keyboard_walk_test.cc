// A week's tasks with the keyboard alone, in the real mapped window, every key through the X
// server: from the course list to a claim, an assignment arrangement, a grader's queue and the
// report. Tab reaches each control; no pointer event is sent.
#include <gtest/gtest.h>

#include "app/platform/platform_services.h"
#include "app/views/assignment_page.h"
#include "app/views/assignments_view.h"
#include "app/views/report_page.h"
#include "app/views/staff_page.h"
#include "app/views/staff_view.h"
#include "tests/support/course_fixture.h"

namespace gradeloom {
namespace {

using testing::runUntil;

class KeyboardWalkTest : public testing::CourseFixture {
 protected:
  Gtk::Widget* focus() { return window().get_focus(); }
  bool focusIn(Gtk::Widget& widget) {
    Gtk::Widget* now = focus();
    return now && (now == &widget || now->is_ancestor(widget));
  }
  // Presses Tab until the keyboard is in `widget` (a user looking for it would do the same).
  void tabTo(Gtk::Widget& widget, const std::string& what) {
    for (int presses = 0; presses < 40 && !focusIn(widget); ++presses)
      testing::typeKeys(window(), {"Tab"});
    ASSERT_TRUE(focusIn(widget)) << "Tab never reaches " << what;
  }
  template <typename T>
  T* top() {
    return dynamic_cast<T*>(root().navigator().top());
  }
};

TEST_F(KeyboardWalkTest, FromTheCourseListToTheReport) {
  startWithCourses();
  std::vector<std::string> opened;
  auto previous = std::move(platform().urlLauncher);
  platform().urlLauncher = std::make_unique<testing::RecordingLauncher>(&opened);

  // The course: the list's rows are in the course list's order; "Data Structures" is 118.
  auto& list = testing::find<Gtk::ListBox>(root(), "course-list");
  tabTo(list, "the course list");
  int index = 0;
  while (courses().shownRows()[index].id != "118") ++index;
  while (!list.get_row_at_index(index)->is_focus()) testing::typeKeys(window(), {"Down"});
  testing::typeKeys(window(), {"Return"});
  ASSERT_TRUE(runUntil([&] { return page() != nullptr; }));

  // A claim: the first student, its claim cell, Enter.
  Gtk::TreeView& students = page()->students().tree().view();
  tabTo(students, "the students");
  testing::typeKeys(window(), {"Home", "Right"});
  testing::typeKeys(window(), {"Return"});
  ASSERT_TRUE(runUntil([&] { return serverGrader("students", "3101") == testing::kMe; }))
      << "Enter on the claim cell claims";

  // An arrangement: the first assignment group opens with Enter, its first assignment too.
  Gtk::TreeView& assignments = page()->assignments().tree().view();
  tabTo(assignments, "the assignment groups");
  testing::typeKeys(window(), {"Home", "Return", "Down", "Return"});
  ASSERT_TRUE(runUntil([&] { return top<AssignmentPage>() != nullptr; }));
  AssignmentPage& assignment = *top<AssignmentPage>();
  tabTo(assignment.optionButton(Grading::undefined), "the grading choices");
  // Graded by whoever claimed the student: three choices down.
  testing::typeKeys(window(), {"Down", "Down", "Down", "space"});
  ASSERT_TRUE(runUntil([&] {
    const AssignmentGrading* stored =
        state().courseInfo("118")->configFile.assignments.find("9001");
    return stored && stored->grading == Grading::byStudent;
  }));
  testing::typeKeys(window(), {"Escape"});
  ASSERT_TRUE(runUntil([&] { return page() != nullptr; }));
  EXPECT_TRUE(focusIn(assignments)) << "back where the page was opened from";

  // My queue (the claimed student waits in it), and its first submission in the browser.
  testing::await(state().getUngraded("118"));
  StaffView& staff = page()->staff();
  tabTo(staff.rows().front()->get_parent() ? *staff.rows().front()->get_parent() : staff,
        "the staff list");
  while (!focusIn(*staff.rows()[0])) testing::typeKeys(window(), {"Down"});
  testing::typeKeys(window(), {"Return"});
  ASSERT_TRUE(runUntil([&] { return top<StaffPage>() != nullptr; }));
  StaffPage& queue = *top<StaffPage>();
  ASSERT_FALSE(queue.queue().empty());
  tabTo(testing::find<Gtk::ListBox>(queue, "grading-queue"), "the grading queue");
  testing::typeKeys(window(), {"Return"});
  ASSERT_TRUE(runUntil([&] { return !opened.empty(); }));
  EXPECT_NE(opened.front().find("speed_grader"), std::string::npos);
  testing::typeKeys(window(), {"alt+Left"});
  ASSERT_TRUE(runUntil([&] { return page() != nullptr; }));

  // The report.
  tabTo(staff.reportButton(), "Generate Report");
  testing::typeKeys(window(), {"Return"});
  ASSERT_TRUE(runUntil([&] { return top<ReportPage>() != nullptr; }));
  platform().urlLauncher = std::move(previous);
}

}  // namespace
}  // namespace gradeloom
