// One staff member's workload: the grading queue (each row opens Canvas's grading page of that
// submission in the browser) and what they have claimed.
#pragma once

#include <gtkmm.h>

#include <memory>
#include <string>
#include <vector>

#include "app/app_context.h"
#include "app/platform/lifetime.h"
#include "app/views/rows/staff_rows.h"
#include "app/widgets/page.h"

namespace gradeloom {

class StaffPage : public Page {
 public:
  StaffPage(AppContext& context, User staff, std::string courseId);

  const std::vector<QueueRow>& queue() const { return queue_; }
  const ClaimedItems& claimed() const { return claimed_; }
  // Opens the queue's row `index` as a press on it does.
  void openQueued(std::size_t index);

 private:
  void rebuild();
  Task<void> launch(std::string url);

  AppContext& context_;
  const User staff_;
  const std::string courseId_;
  std::vector<QueueRow> queue_;
  ClaimedItems claimed_;
  Gtk::Box columns_{Gtk::ORIENTATION_HORIZONTAL, 16};
  Gtk::Box left_{Gtk::ORIENTATION_VERTICAL, 8};
  Gtk::Box right_{Gtk::ORIENTATION_VERTICAL, 8};
  Gtk::ScrolledWindow queueScroller_;
  Gtk::ListBox queueList_;
  Gtk::Box sections_{Gtk::ORIENTATION_VERTICAL, 8};
  Lifetime lifetime_;
};

}  // namespace gradeloom
