// The layout of every page in the real, mapped window under a window manager, at the sizes a
// user has: what each page shows lies inside the window, whole, and the panels share the
// window's height. Measured from the widgets' allocations, translated to the window.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>

#include "app/views/assignment_page.h"
#include "app/views/assignments_view.h"
#include "app/views/report_page.h"
#include "app/views/staff_page.h"
#include "app/views/staff_view.h"
#include "tests/support/course_fixture.h"

namespace gradeloom {
namespace {

using testing::drainMainLoop;
using testing::find;
using testing::runUntil;

constexpr const char* kBigCourse = "3301";  // 612 students in the demo data set

bool contains(const Gdk::Rectangle& outer, const Gdk::Rectangle& inner) {
  return inner.get_x() >= outer.get_x() && inner.get_y() >= outer.get_y() &&
         inner.get_x() + inner.get_width() <= outer.get_x() + outer.get_width() &&
         inner.get_y() + inner.get_height() <= outer.get_y() + outer.get_height();
}

std::string describe(Gtk::Widget& widget, const Gdk::Rectangle& r) {
  std::ostringstream out;
  out << G_OBJECT_TYPE_NAME(widget.gobj());
  if (!widget.get_name().empty() && widget.get_name() != G_OBJECT_TYPE_NAME(widget.gobj()))
    out << " \"" << widget.get_name() << "\"";
  if (auto* label = dynamic_cast<Gtk::Label*>(&widget)) out << " '" << label->get_text() << "'";
  if (auto* button = dynamic_cast<Gtk::Button*>(&widget)) out << " '" << button->get_label() << "'";
  out << " at " << r.get_x() << "," << r.get_y() << " " << r.get_width() << "x" << r.get_height();
  return out.str();
}

class LayoutTest : public testing::CourseFixture {
 protected:
  canvas_sim::Json dataSet() override {
    return canvas_sim::demoDataSet(2026, g_get_real_time() / G_USEC_PER_SEC);
  }

  Gdk::Rectangle windowArea() {
    return Gdk::Rectangle(0, 0, window().get_allocated_width(), window().get_allocated_height());
  }
  Gdk::Rectangle area(Gtk::Widget& widget) { return window().rectangleOf(widget); }

  // Resizes the window as a user would and waits until the window manager has done it and the
  // page is laid out again.
  void resizeTo(int width, int height) {
    window().resize(width, height);
    ASSERT_TRUE(runUntil([&] {
      return window().get_allocated_width() == width && window().get_allocated_height() == height;
    })) << "the window is "
        << window().get_allocated_width() << "x" << window().get_allocated_height() << ", not "
        << width << "x" << height;
    settle();
  }
  void settle() {
    // Pending resizes, the page transition and the first layout of a big page run on the main
    // loop: wait (a few seconds at most, a slow build needs them) until the top page has been
    // given the window's size; a page that never gets it fails the checks that follow.
    runUntil(
        [&] {
          Page* page = root().navigator().top();
          return page && page->get_allocated_width() == window().get_allocated_width() &&
                 page->get_allocated_height() == window().get_allocated_height();
        },
        std::chrono::seconds(5));
    drainMainLoop(std::chrono::milliseconds(300));
  }

  Page& top() { return *root().navigator().top(); }

  // Every drawn widget of the top page that the window's edge cuts or hides. Content inside a
  // scrolled area may extend beyond it; the scrolled area itself may not.
  std::vector<std::string> cutByTheWindow() {
    std::vector<std::string> cut;
    collectCut(top(), cut);
    return cut;
  }
  void collectCut(Gtk::Widget& widget, std::vector<std::string>& cut) {
    if (!widget.get_mapped()) return;
    const Gdk::Rectangle r = area(widget);
    if (!contains(windowArea(), r)) cut.push_back(describe(widget, r));
    if (dynamic_cast<Gtk::ScrolledWindow*>(&widget)) return;
    if (auto* container = dynamic_cast<Gtk::Container*>(&widget))
      container->forall([&](Gtk::Widget& child) { collectCut(child, cut); });
  }

  // The page fills the window and nothing on it is cut off.
  void expectWholePage(const std::string& what) {
    SCOPED_TRACE(what + " at " + std::to_string(windowArea().get_width()) + "x" +
                 std::to_string(windowArea().get_height()));
    const Gdk::Rectangle page = area(top());
    EXPECT_EQ(page.get_y() + page.get_height(), windowArea().get_height())
        << "the page reaches the window's bottom edge";
    EXPECT_EQ(page.get_width(), windowArea().get_width());
    for (const std::string& widget : cutByTheWindow()) ADD_FAILURE() << "cut: " << widget;
  }

  // The height under the page's title bar.
  int bodyHeight() { return windowArea().get_height() - top().titleBar().get_allocated_height(); }

  void expectHomePage() {
    expectWholePage("home page");
    CoursesView& view = courses();
    auto& list = find<Gtk::Widget>(view, "course-list");
    Gtk::Widget& scroller = *list.get_parent()->get_parent();
    const Gdk::Rectangle visibleList = area(scroller);
    const auto rows = dynamic_cast<Gtk::Container&>(list).get_children();
    ASSERT_EQ(rows.size(), 3u);
    for (Gtk::Widget* row : rows)
      EXPECT_TRUE(contains(visibleList, area(*row)))
          << "course row " << describe(*row, area(*row)) << " outside the visible list";
    // The list takes the height between the heading and the buttons.
    const Gdk::Rectangle buttons = area(*find<Gtk::Widget>(view, "reload-courses").get_parent());
    EXPECT_GE(visibleList.get_y() + visibleList.get_height() + 24, buttons.get_y());
    EXPECT_GE(visibleList.get_height(), bodyHeight() / 2);
  }

  void expectCoursePage(SingleCoursePage& course) {
    expectWholePage("course page");
    const int needed = static_cast<int>(0.4 * bodyHeight());
    for (Gtk::Widget* panel : std::initializer_list<Gtk::Widget*>{
             &course.assignments(), &course.students(), &course.staff(), &course.groups()}) {
      const Gdk::Rectangle r = area(*panel);
      EXPECT_GE(r.get_height(), needed) << describe(*panel, r);
      EXPECT_TRUE(contains(windowArea(), r)) << describe(*panel, r);
    }
  }

  // Opens every page in turn at the window's current size and checks each.
  void checkEveryPage() {
    expectHomePage();

    SingleCoursePage& course = openCourse(kBigCourse);
    settle();
    expectCoursePage(course);

    KeyedTree& assignments = course.assignments().tree();
    assignments.view().expand_all();
    const CourseInfo& info = *state().courseInfo(kBigCourse);
    const std::string essay =
        info.assignmentGroupsByName.find("Essays")->assignments.at(0).id.text();
    assignments.press({"Essays", essay}, KeyedTree::Part::row);
    ASSERT_TRUE(runUntil([&] { return dynamic_cast<AssignmentPage*>(&top()) != nullptr; }));
    settle();
    expectWholePage("assignment page");
    back();

    course.staff().openStaff("2412");
    ASSERT_TRUE(runUntil([&] { return dynamic_cast<StaffPage*>(&top()) != nullptr; }));
    settle();
    expectWholePage("staff page");
    auto& queue = find<Gtk::Widget>(top(), "grading-queue");
    EXPECT_GE(area(*queue.get_parent()->get_parent()).get_height(), bodyHeight() / 2)
        << "the grading queue fills its column";
    back();

    course.staff().reportButton().clicked();
    ASSERT_TRUE(runUntil([&] { return dynamic_cast<ReportPage*>(&top()) != nullptr; }));
    settle();
    expectWholePage("report page");
    back();
    back();
  }

  void back() {
    top().backButton()->clicked();
    settle();
  }
};

TEST_F(LayoutTest, EveryPageIsWholeInTheWindowAtTheUsualSizesAndAfterResizing) {
  startWithCourses();
  ASSERT_TRUE(runUntil([this] { return window().get_allocated_height() > 1; }));
  resizeTo(1280, 720);
  checkEveryPage();
  resizeTo(1600, 900);
  checkEveryPage();

  // Resized with a page open: it follows the window, larger and smaller.
  SingleCoursePage& course = openCourse(kBigCourse);
  for (auto [width, height] : {std::pair{1600, 900}, std::pair{1280, 720}, std::pair{1024, 640}}) {
    resizeTo(width, height);
    expectCoursePage(course);
  }
  window().maximize();
  ASSERT_TRUE(runUntil([this] { return window().is_maximized(); }));
  settle();
  expectCoursePage(course);
}

TEST_F(LayoutTest, BelowTheMinimumTheCoursePageScrollsInsteadOfSqueezingThePanels) {
  startWithCourses();
  SingleCoursePage& course = openCourse(kBigCourse);
  resizeTo(1000, 480);
  Gtk::Widget& grid = course.panels();
  Gtk::Widget& scroller = *grid.get_parent()->get_parent();
  EXPECT_GE(grid.get_allocated_height(), SingleCoursePage::kMinGridHeight);
  EXPECT_LT(scroller.get_allocated_height(), grid.get_allocated_height()) << "the grid scrolls";
  EXPECT_NEAR(course.students().get_allocated_height(), course.groups().get_allocated_height(), 8)
      << "two rows of equal height, but for the divider";
  for (const std::string& widget : cutByTheWindow()) ADD_FAILURE() << "cut: " << widget;
}

// The rows of `tree` drawn whole inside its visible area, counted from where the rows are: a
// row whose first line is below the area's top (or is its top) and whose last line is above
// its bottom.
int rowsDrawnWhole(Gtk::TreeView& tree) {
  Gdk::Rectangle visible;
  tree.get_visible_rect(visible);
  struct Seen {
    int first = 0, last = 0, offsetAtFirst = 0;
  };
  std::map<std::string, Seen> rows;
  for (int y = 0; y < visible.get_height(); ++y) {
    Gtk::TreeModel::Path path;
    Gtk::TreeViewColumn* column = nullptr;
    int cellX = 0, cellY = 0;
    if (!tree.get_path_at_pos(4, y, path, column, cellX, cellY)) continue;
    auto [seen, added] = rows.try_emplace(path.to_string(), Seen{y, y, cellY});
    seen->second.last = y;
  }
  int count = 0;
  for (const auto& [path, seen] : rows)
    if ((seen.first > 0 || seen.offsetAtFirst == 0) && seen.last < visible.get_height() - 1)
      ++count;
  return count;
}

// Dragging the divider between the columns moves both rows' dividers and is kept for the next
// run; Ctrl+E gives the panel with the focus the whole page (at 1024 x 600, fifteen or more
// students in view) and brings all four back.
TEST_F(LayoutTest, ThePanelsDividersMoveAndAPanelTakesThePage) {
  startWithCourses();
  resizeTo(1024, 600);
  SingleCoursePage* course = &openCourse(kBigCourse);
  settle();
  Gtk::Paned& top = find<Gtk::Paned>(course->panels(), "panel-columns-top");
  Gtk::Paned& bottom = find<Gtk::Paned>(course->panels(), "panel-columns-bottom");
  const int before = top.get_position();
  EXPECT_EQ(bottom.get_position(), before);

  // Dragged by the pointer, where the divider is drawn: 150 px to the left.
  int x = 0, y = 0;
  top.translate_coordinates(window(), before, top.get_allocated_height() / 2, x, y);
  testing::dragPointer(window(), x, y, x - 150, y);
  ASSERT_TRUE(runUntil([&] { return top.get_position() < before - 100; }));
  settle();
  EXPECT_EQ(bottom.get_position(), top.get_position()) << "one divider for both rows";
  EXPECT_GT(course->students().get_allocated_width(),
            course->assignments().get_allocated_width() + 200);
  const double kept = course->panels().columnSplit();

  // Enlarged and back.
  course->students().tree().view().grab_focus();
  testing::typeKeys(window(), {"ctrl+e"});
  ASSERT_TRUE(runUntil([&] { return course->panels().enlarged() == &course->students(); }));
  settle();
  EXPECT_FALSE(course->assignments().get_mapped());
  EXPECT_FALSE(course->groups().get_mapped());
  EXPECT_GE(rowsDrawnWhole(course->students().tree().view()), 15);
  testing::onScreen(window())->save("/tmp/gradeloom-enlarged.png", "png");
  testing::typeKeys(window(), {"ctrl+e"});
  ASSERT_TRUE(runUntil([&] { return course->groups().get_mapped(); }));
  settle();
  EXPECT_NEAR(top.get_position(), kept * course->panels().get_allocated_width(), 4)
      << "the divider where it was";

  // The same by the control on a panel's heading, pressed where it is drawn.
  EnlargeButton& staffControl = course->enlargeButtons()[2];
  testing::clickOn(window(), staffControl);
  ASSERT_TRUE(runUntil([&] { return course->panels().enlarged() == &course->staff(); }));
  settle();
  EXPECT_TRUE(staffControl.showsEnlarged());
  EXPECT_EQ(staffControl.get_accessible()->get_name(), "Show all panels");
  EXPECT_FALSE(course->students().get_mapped());
  testing::clickOn(window(), staffControl);
  ASSERT_TRUE(runUntil([&] { return course->students().get_mapped(); }));
  EXPECT_FALSE(staffControl.showsEnlarged());

  // The next run puts the divider where it was left.
  testing::drainMainLoop(std::chrono::milliseconds(100));
  clock().advance(1000);
  testing::drainMainLoop(std::chrono::milliseconds(300));
  closeApp();
  startWithCourses();
  resizeTo(1024, 600);
  course = &openCourse(kBigCourse);
  settle();
  ASSERT_TRUE(runUntil([&] { return std::abs(course->panels().columnSplit() - kept) < 0.01; }));
  settle();
  EXPECT_NEAR(find<Gtk::Paned>(course->panels(), "panel-columns-top").get_position(),
              kept * course->panels().get_allocated_width(), 4);
}

// Paired buttons (and a row of more) sit with equal free space before, between and after them.
TEST_F(LayoutTest, PairedButtonsHaveEqualSpacesAroundThem) {
  startWithCourses();
  auto expectAllEvenlySpaced = [this](const std::vector<Gtk::Widget*>& buttons) {
    const Gdk::Rectangle row = area(*buttons.front()->get_parent());
    const Gdk::Rectangle first = area(*buttons.front()), last = area(*buttons.back());
    const int before = first.get_x() - row.get_x();
    const int after = row.get_x() + row.get_width() - (last.get_x() + last.get_width());
    EXPECT_NEAR(after, before, 2) << describe(*buttons.back(), last);
    for (std::size_t i = 1; i < buttons.size(); ++i) {
      const Gdk::Rectangle a = area(*buttons[i - 1]), b = area(*buttons[i]);
      const int between = b.get_x() - (a.get_x() + a.get_width());
      EXPECT_NEAR(before, between, 2)
          << describe(*buttons[i - 1], a) << " / " << describe(*buttons[i], b);
    }
  };
  auto expectEvenlySpaced = [&](Gtk::Widget& first, Gtk::Widget& second) {
    expectAllEvenlySpaced({&first, &second});
  };
  expectEvenlySpaced(courses().reloadButton(), courses().favoritesButton());
  SingleCoursePage& course = openCourse(kBigCourse);
  settle();
  expectEvenlySpaced(*course.staff().reportButton().get_parent()->get_children().at(1),
                     course.staff().reportButton());
  course.staff().reportButton().clicked();
  ASSERT_TRUE(runUntil([&] { return dynamic_cast<ReportPage*>(&top()) != nullptr; }));
  settle();
  auto& report = dynamic_cast<ReportPage&>(top());
  expectAllEvenlySpaced({&report.saveButton(), &report.reloadButton()});
  // The added exports sit in the title bar, leaving the row of two as it is.
  for (Gtk::Button* added : {&report.saveAsButton(), &report.exportCsvButton()})
    EXPECT_TRUE(added->is_ancestor(report.titleBar()) && added->get_mapped());
}

}  // namespace
}  // namespace gradeloom
