// The course list on the home page: the saved courses with a favourite star each and what
// waits to be graded in each, "Reload Courses", and the switch between all courses and the
// favourites. Pressing a course loads it behind the progress cover and opens its page.
#pragma once

#include <gtkmm.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/platform/lifetime.h"
#include "app/views/app_context.h"
#include "app/views/course_load_cover.h"
#include "app/views/rows/course_rows.h"
#include "app/widgets/evenly_spaced_row.h"

namespace gradeloom {

class CoursesView : public Gtk::Box {
 public:
  explicit CoursesView(AppContext& context);
  ~CoursesView() override;

  bool favoritesOnly() const { return favoritesOnly_; }
  // What the list shows, for tests: the course rows in order.
  const std::vector<CourseRow>& shownRows() const { return shown_; }
  // Presses a row's star, or the row itself, as a pointer or the keyboard would.
  void pressStar(const CourseId& courseId);
  void pressCourse(const CourseId& courseId);
  Gtk::Button& reloadButton() { return reload_; }
  Gtk::Button& favoritesButton() { return favoritesSwitch_; }
  Gtk::CheckButton& workFirstChoice() { return workFirst_; }
  std::string workTotal() const { return workTotal_.get_text(); }
  Gtk::Button& myWorkButton() { return myWork_; }
  // Asks Canvas what waits in each course: at the start, then every few minutes while the
  // page shows.
  static constexpr unsigned kWorkCountsPeriodMs = 5 * 60 * 1000;

 private:
  class CourseRowWidget;
  void rebuild();
  void toggleFavorite(const CourseId& courseId);
  void flipFavoritesOnly();
  Task<void> _loadCourse(CourseRow course);
  Task<void> reloadCourses();
  Task<void> refreshWorkCounts();

  AppContext& context_;
  bool favoritesOnly_ = false;
  bool countsAsked_ = false;
  std::vector<CourseRow> shown_;
  Gtk::Label heading_;
  Gtk::Box workRow_{Gtk::ORIENTATION_HORIZONTAL, 12};
  Gtk::Label workTotal_;
  Gtk::CheckButton workFirst_;
  Gtk::Button myWork_;
  Gtk::ScrolledWindow scroller_;
  Gtk::ListBox list_;
  std::vector<std::unique_ptr<CourseRowWidget>> rows_;
  EvenlySpacedRow buttons_;
  Gtk::Button reload_;
  Gtk::Button favoritesSwitch_;
  // The course load under way, if any: abandoned by Cancel or when the view goes.
  CourseLoadCover loader_;
  // Reading a kept copy of the course that was pressed.
  Lifetime lifetime_;
};

}  // namespace gradeloom
