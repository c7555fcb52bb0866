// A row of widgets at their natural width with equal free space before, between and after them.
#pragma once

#include <gtkmm.h>

namespace gradeloom {

class EvenlySpacedRow : public Gtk::Box {
 public:
  EvenlySpacedRow();
  // Places `widget` after the others, followed by a gap; the row does not own it.
  void append(Gtk::Widget& widget);

 private:
  void addGap();
};

}  // namespace gradeloom
