// The course page's staff panel: "Course Staff (n)", "Generate Report", and one row per
// teacher and TA with their claims and waiting submissions. A row opens the staff page.
#pragma once

#include <gtkmm.h>

#include <memory>
#include <string>
#include <vector>

#include "app/platform/lifetime.h"
#include "app/platform/translation.h"
#include "app/views/app_context.h"
#include "app/views/staff_detail.h"
#include "app/widgets/evenly_spaced_row.h"
#include "app/widgets/list_boxes.h"

namespace gradeloom {

class StaffView : public Gtk::Box {
 public:
  StaffView(AppContext& context, CourseId courseId);
  ~StaffView() override;

  std::string headingText() const { return heading_.get_text(); }
  // Beside the heading, in its share of the evenly spaced row.
  void addHeadingControl(Gtk::Widget& control) { title_.pack_start(control, Gtk::PACK_SHRINK); }
  const std::vector<std::unique_ptr<StaffDetail>>& rows() const { return rows_; }
  Gtk::Button& reportButton() { return report_; }
  void openStaff(const UserId& userId);
  // Rebuilds from the state object (every notification does).
  void rebuild();

 private:
  AppContext& context_;
  const CourseId courseId_;
  EvenlySpacedRow header_;
  Gtk::Box title_{Gtk::ORIENTATION_HORIZONTAL, 6};
  Gtk::Label heading_;
  Gtk::Button report_{_("Generate Report")};
  Gtk::ScrolledWindow scroller_;
  OneTabStopList list_;
  std::vector<std::unique_ptr<StaffDetail>> rows_;
  Lifetime lifetime_;
};

}  // namespace gradeloom
