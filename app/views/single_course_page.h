// One course: the title "Name (id)", a bar for what lasts until resolved (the shared file was
// deleted: Restore; Canvas refused the token: Open Preferences), a line saying whether the
// course's grading changes are saved, and four panels in a 2 × 2 grid (assignments, students,
// staff, groups) whose dividers the user moves, and one of which can take the whole page. While
// open it fetches the grading arrangement every 30 s and the ungraded submissions every 300 s.
//
// Opened on a kept copy of the course, it loads the course from Canvas behind the panels (no
// cover) and says so on the same line; without a network it stays usable, says it is offline,
// and tries again at each fetch of the arrangement.
#pragma once

#include <gtkmm.h>

#include <array>
#include <functional>
#include <memory>
#include <string>

#include "app/platform/lifetime.h"
#include "app/platform/translation.h"
#include "app/views/app_context.h"
#include "app/views/undo_message.h"
#include "app/widgets/enlarge_button.h"
#include "app/widgets/lasting_notice.h"
#include "app/widgets/page.h"
#include "app/widgets/panel_grid.h"

namespace gradeloom {

class AssignmentsView;
class GroupsView;
class StaffView;
class StudentsView;

// What the screen keeps between builds, private to its source file.
struct SingleCoursePageState;

class SingleCoursePage : public Page {
 public:
  // Below this height (a window of about 900 x 600) the four panels scroll instead of shrinking.
  static constexpr int kMinGridHeight = 520;
  static constexpr unsigned kConfigFilePeriodMs = 30 * 1000;
  static constexpr unsigned kUngradedPeriodMs = 300 * 1000;
  // Where the dividers between the panels are, as "column,row" fractions, for every course.
  static constexpr const char* kSplitsKey = "course_panel_splits";
  static constexpr const char* kFileDeleted =
      N_("The shared grading arrangement was deleted from the course's Files; it is empty now.");

  enum class Opened { loaded, fromCache };
  SingleCoursePage(AppContext& context, CourseId courseId, const std::string& name,
                   Opened opened = Opened::loaded);
  ~SingleCoursePage() override;
  // Stops the periodic fetches at once.
  void closed() override;
  // Fetches the arrangement and the ungraded submissions now.
  bool reload() override;
  // The students panel's search field, or the groups panel's when the keyboard is in that.
  bool find() override;
  bool tellLasting(const std::string& text, const std::string& actionLabel,
                   std::function<void()> action) override;
  // The panel with the keyboard focus takes the whole page, or all four come back (Ctrl+E).
  bool enlarge() override;
  PanelGrid& panels() { return *panels_; }
  LastingNotice& notice() { return notice_; }
  // The course's last change of this run (Ctrl+Z).
  bool undo() override {
    undoLastChange(context_, courseId_);
    return true;
  }

  const CourseId& courseId() const { return courseId_; }
  std::string syncText() const { return syncLine_.get_text(); }
  Gtk::Widget& syncLine() { return syncLine_; }
  std::string freshnessText() const { return freshnessLine_.get_text(); }
  AssignmentsView& assignments() { return *assignments_; }
  StudentsView& students() { return *students_; }
  StaffView& staff() { return *staff_; }
  GroupsView& groups() { return *groups_; }
  // The heading controls that enlarge each panel: assignments, students, staff, groups.
  std::array<EnlargeButton, 4>& enlargeButtons() { return enlargeButtons_; }

 private:
  void showSyncStatus();
  enum class Lasting { nothing, fileDeleted, other };
  void tell(Lasting what, Gtk::MessageType type, const std::string& text,
            const std::string& actionLabel, std::function<void()> action);
  void showFreshness();
  // Loads the course from Canvas behind the kept copy it shows.
  Task<void> refreshCourse();
  // The dividers where the user left them last, in any course.
  Task<void> readSplits();
  void keepSplits();
  void enlargePanel(Gtk::Widget* panel);
  // The four panels in the grid's order, as their heading controls are.
  std::array<Gtk::Widget*, 4> panelsInOrder() const;

  AppContext& context_;
  const CourseId courseId_;
  Gtk::Box body_{Gtk::ORIENTATION_VERTICAL};
  Gtk::Box syncRow_{Gtk::ORIENTATION_HORIZONTAL, 6};
  Gtk::Label freshnessLine_;
  Gtk::Label syncLine_;
  Gtk::Button dismissYielded_;
  std::size_t yieldedShown_ = 0;
  std::size_t deletionsShown_ = 0;
  // What the bar at the top says, if anything.
  Lasting lasting_ = Lasting::nothing;
  LastingNotice notice_;
  Gtk::ScrolledWindow scroller_;
  std::unique_ptr<PanelGrid> panels_;
  std::unique_ptr<AssignmentsView> assignments_;
  std::unique_ptr<StudentsView> students_;
  std::unique_ptr<StaffView> staff_;
  std::unique_ptr<GroupsView> groups_;
  std::array<EnlargeButton, 4> enlargeButtons_;
  std::unique_ptr<SingleCoursePageState> screenState_;
};

}  // namespace gradeloom
