// The signed-in user's own waiting work in every course this computer holds, grouped by course
// and then by assignment, oldest first; each row opens Canvas's grading page at that
// submission. A course not held here shows Canvas's count and opens when pressed.
#pragma once

#include <gtkmm.h>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "app/platform/lifetime.h"
#include "app/views/app_context.h"
#include "app/views/course_load_cover.h"
#include "app/views/rows/my_work.h"
#include "app/widgets/list_boxes.h"
#include "app/widgets/page.h"

namespace gradeloom {

class MyWorkPage : public Page {
 public:
  explicit MyWorkPage(AppContext& context);

  const std::vector<MyWorkCourse>& work() const { return work_; }
  Gtk::ListBox& list() { return list_; }
  // What the list's row `index` opens, as a press on it does.
  void openRow(std::size_t index);
  // The title bar's button that asks Canvas again for what waits (Ctrl+R).
  Gtk::Button& refreshButton() { return refresh_; }
  bool reload() override {
    if (refresh_.is_sensitive()) refresh_.clicked();
    return true;
  }
  void focusFirst() override;

 private:
  // What a row stands for: an item of a course held here, or a course to open.
  struct RowTarget {
    std::size_t course = 0;
    std::optional<std::size_t> item;
  };
  void rebuild();
  void fill();
  Gtk::ListBoxRow* itemRow(const MyWorkCourse& course, std::size_t index, const DateTime& now);
  Gtk::ListBoxRow* courseRow(const MyWorkCourse& course);
  // Reads the kept copies of the courses where Canvas says something waits, then asks Canvas
  // again for what waits in each course held here, one course after another.
  Task<void> refresh();
  Task<void> launch(std::string url);

  AppContext& context_;
  std::vector<MyWorkCourse> work_;
  std::vector<RowTarget> targets_;
  std::optional<UserId> shownFor_;
  Gtk::Box body_{Gtk::ORIENTATION_VERTICAL, 8};
  Gtk::ScrolledWindow scroller_;
  OneTabStopList list_;
  Gtk::Button refresh_;
  CourseLoadCover loader_;
  Lifetime lifetime_;
};

}  // namespace gradeloom
