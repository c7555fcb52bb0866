// One row of the staff panel: the name, a star on the signed-in user's row, the login line,
// the claim counts and the ungraded count coloured by the age of the oldest waiting item.
#pragma once

#include <gtkmm.h>

#include <string>
#include <vector>

#include "app/views/rows/staff_rows.h"

namespace gradeloom {

class StaffDetail : public Gtk::ListBoxRow {
 public:
  explicit StaffDetail(const StaffRow& row);
  // Shows `row`, touching only what changed.
  void update(const StaffRow& row);
  const StaffRow& row() const { return row_; }
  // The age band's icon name, as shown beside the ungraded line.
  std::string ageIconName() const { return ageIcon_.property_icon_name().get_value(); }

 private:
  // Writes what differs from the row shown, or everything.
  void write(const StaffRow& row, bool everything);

  StaffRow row_;
  Gtk::Box box_{Gtk::ORIENTATION_VERTICAL, 2};
  Gtk::Box titleLine_{Gtk::ORIENTATION_HORIZONTAL, 6};
  Gtk::Label title_;
  Gtk::Image star_;
  Gtk::Label lines_;
  // The line and, for eyes that do not tell the colours apart, an icon by its age band.
  Gtk::Box ungradedLine_{Gtk::ORIENTATION_HORIZONTAL, 6};
  Gtk::Image ageIcon_;
  Gtk::Label ungraded_;
};

}  // namespace gradeloom
