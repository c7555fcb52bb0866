#include "app/widgets/evenly_spaced_row.h"

namespace gradeloom {

// The gaps are the only children that expand, so the box splits the free width equally among
// them (a homogeneous box would centre each widget in a cell of its own, which doubles the
// middle gap).
EvenlySpacedRow::EvenlySpacedRow() : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL) { addGap(); }

void EvenlySpacedRow::append(Gtk::Widget& widget) {
  widget.set_halign(Gtk::ALIGN_FILL);
  pack_start(widget, Gtk::PACK_SHRINK);
  addGap();
}

void EvenlySpacedRow::addGap() {
  auto* gap = Gtk::manage(new Gtk::Box());
  gap->get_accessible()->set_role(Atk::ROLE_FILLER);
  pack_start(*gap, Gtk::PACK_EXPAND_WIDGET);
  gap->show();
}

}  // namespace gradeloom
