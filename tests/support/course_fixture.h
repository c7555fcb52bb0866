// A signed-in TA of the simulator's sample course, on the home page with the course list
// fetched, and helpers to open the course and read what the server stores.
#pragma once

#include <atk/atk.h>

#include "app/views/courses_view.h"
#include "app/views/groups_view.h"
#include "app/views/single_course_page.h"
#include "app/views/students_view.h"
#include "tests/support/gui_support.h"

namespace gradeloom::testing {

// The signed-in user of the sample data set.
inline constexpr const char* kMe = "2411";

// The signed-in TA with stored settings, the course list fetched, on the home page.
class CourseFixture : public GuiFixture {
 protected:
  void SetUp() override {
    GuiFixture::SetUp();
    storeSettings(sim().authority(), sim().token());
  }

  void start() {
    openApp();
    ASSERT_TRUE(
        runUntil([this] { return state().token.has_value() && state().prefs.has_value(); }));
  }
  void startWithCourses() {
    start();
    courses().reloadButton().clicked();
    ASSERT_TRUE(runUntil([this] { return courses().shownRows().size() == 3; }));
  }

  // Waits until no upload of the state object runs.
  bool waitUntilQuietGui() {
    return runUntil([this] { return !state().uploading(); });
  }
  CoursesView& courses() { return find<CoursesView>(root(), "courses-view"); }
  SingleCoursePage* page() { return dynamic_cast<SingleCoursePage*>(root().navigator().top()); }
  ProgressDialog& dialog() { return root().progress(); }

  SingleCoursePage& openCourse(const CourseId& id = "118") {
    courses().pressCourse(id);
    if (!runUntil([this] { return page() != nullptr; })) throw std::runtime_error("no course page");
    return *page();
  }
  KeyedTree& students() { return page()->students().tree(); }
  KeyedTree& groups() { return page()->groups().tree(); }

  // What the server's shared file says about one student ("" when unclaimed, "none" when
  // there is no entry).
  std::string serverGrader(const std::string& map, const std::string& id) {
    std::string text = sim().fileContents("118", "gradeloom_config.json");
    if (text.empty()) return "none";
    canvas_sim::Json file = canvas_sim::Json::parse(text);
    if (!file[map].contains(id)) return "none";
    const Json& grader = file[map][id]["graderId"];
    return grader.is_null() ? "" : grader.get<std::string>();
  }

  // The name a screen reader gets for a cell of the tree (visible row index, column).
  static std::string cellName(KeyedTree& tree, int row, int column) {
    AtkObject* table = tree.view().get_accessible()->gobj();
    AtkObject* cell = atk_table_ref_at(ATK_TABLE(table), row, column);
    if (!cell) return "";
    std::string name = atk_object_get_name(cell) ? atk_object_get_name(cell) : "";
    g_object_unref(cell);
    return name;
  }
};

}  // namespace gradeloom::testing
