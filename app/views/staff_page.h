// One staff member's workload: the grading queue, grouped by assignment (each row opens Canvas's
// grading page of that submission in the browser, each assignment's heading the page of its
// first waiting student) and what they have claimed.
#pragma once

#include <gtkmm.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/platform/lifetime.h"
#include "app/platform/translation.h"
#include "app/views/app_context.h"
#include "app/views/hand_over_dialog.h"
#include "app/views/rows/queue_headings.h"
#include "app/views/rows/staff_rows.h"
#include "app/views/undo_message.h"
#include "app/widgets/list_boxes.h"
#include "app/widgets/page.h"

namespace gradeloom {

class StaffPage : public Page {
 public:
  StaffPage(AppContext& context, User staff, CourseId courseId);

  static constexpr const char* kOrderKey = "queue_order";
  // The window active again after a grading page was opened refreshes the queue, at most this
  // often (a return sooner refreshes at the end of this time after the last refresh)...
  static constexpr std::int64_t kReturnRefreshEveryUs = 15LL * 1000000;
  // ...on every return for this long after the last grading page was opened: one page of
  // SpeedGrader grades student after student, and the user comes back in between.
  static constexpr std::int64_t kReturnsRefreshForUs = 30LL * 60 * 1000000;

  // The queue as shown, grouped by assignment: oldest first, unless "As listed" is chosen.
  const std::vector<QueueRow>& queue() const { return queue_; }
  const std::vector<QueueHeading>& headings() const { return headings_; }
  // The "Open in SpeedGrader" button of heading `index`, as drawn at the top of its first row.
  Gtk::Button* headingButton(std::size_t index);
  bool oldestFirst() const { return oldestFirst_.get_active(); }
  void setOldestFirst(bool oldest);
  const ClaimedItems& claimed() const { return claimed_; }
  // Opens the queue's row `index` as a press on it does.
  void openQueued(std::size_t index);
  // "Hand Over…": gives this member's claims to colleagues (sensitive while they hold any).
  Gtk::Button& handOverButton() { return handOver_; }
  HandOverDialog* handOverDialog() { return handOverDialog_.get(); }
  // "graded 23 this week, 4.6 a day; clear in 6 days", once the course's gradings are read.
  std::string paceText() const { return pace_.get_text(); }
  // "Sections: Lab 2 (only these)" in a course of several sections; empty otherwise.
  std::string sectionsText() const { return memberSections_.get_text(); }
  // The title bar's button that asks Canvas for what was submitted and graded since (Ctrl+R).
  Gtk::Button& refreshButton() { return refresh_; }
  // The course's last change of this run (Ctrl+Z).
  bool undo() override {
    undoLastChange(context_, courseId_);
    return true;
  }
  bool reload() override {
    if (refresh_.is_sensitive()) refresh_.clicked();
    return true;
  }

 private:
  void rebuild();
  void fillQueue();
  // Lays out rows for `queue` in place of the rows of `queue_`.
  void placeQueueRows(const std::vector<QueueRow>& queue);
  void noteAnchor();
  void keepAnchorInPlace();
  void showQueued(Gtk::ListBoxRow& row, const QueueRow& queued, const DateTime& now);
  // Puts each assignment's heading at the top of its first row, inside the row: a list box's
  // own header rows are reachable by neither the accessibility tree nor, reliably, the keys.
  void placeHeadings();
  void placeHeading(Gtk::ListBoxRow& row, const QueueHeading* heading);
  // At the row's submission: by anonymous id on an anonymously graded assignment.
  void openGradingPage(const QueueRow& queued);
  Task<void> launch(std::string url);
  void watchWindow();
  void windowActiveAgain();
  Task<void> readOrder();
  Task<void> refresh();

  AppContext& context_;
  const User staff_;
  const CourseId courseId_;
  std::vector<QueueRow> queue_;
  std::vector<QueueHeading> headings_;
  // A row that stays where it was on screen once the list is laid out again, by (assignment,
  // student), with its distance from the top of the view.
  struct Anchor {
    std::pair<AssignmentId, UserId> key;
    double offsetPx = 0;
  };
  std::optional<Anchor> anchor_;
  Gtk::Box order_{Gtk::ORIENTATION_HORIZONTAL, 0};
  Gtk::Label orderLabel_{_("Sort:")};
  Gtk::RadioButton oldestFirst_{_("Oldest first")};
  Gtk::RadioButton asListed_{_("As listed")};
  bool orderChosen_ = false;
  bool applyingStored_ = false;
  ClaimedItems claimed_;
  Gtk::Box columns_{Gtk::ORIENTATION_HORIZONTAL, 16};
  Gtk::Box left_{Gtk::ORIENTATION_VERTICAL, 8};
  Gtk::Box right_{Gtk::ORIENTATION_VERTICAL, 8};
  Gtk::ScrolledWindow queueScroller_;
  OneTabStopList queueList_;
  Gtk::Box sections_{Gtk::ORIENTATION_VERTICAL, 8};
  Gtk::Button handOver_{_("Hand Over…")};
  Gtk::Label memberSections_;
  Gtk::Label pace_;
  void showPace();
  std::unique_ptr<HandOverDialog> handOverDialog_;
  Gtk::Button refresh_;
  bool watchedWindow_ = false;
  std::optional<std::int64_t> gradingOpenedAtUs_;
  // When this page last asked for a refresh (its button, Ctrl+R, a return).
  std::optional<std::int64_t> refreshedAtUs_;
  bool returnRefreshDue_ = false;
  Lifetime lifetime_;
};

}  // namespace gradeloom
