#include "app/widgets/list_boxes.h"

namespace gradeloom {

bool OneTabStopList::on_focus(Gtk::DirectionType direction) {
  if (direction != Gtk::DIR_TAB_FORWARD && direction != Gtk::DIR_TAB_BACKWARD)
    return Gtk::ListBox::on_focus(direction);
  // Inside: the row's own controls first, if it has any, then out of the list.
  if (Gtk::Widget* inside = get_focus_child()) return inside->child_focus(direction);
  Gtk::ListBoxRow* row = get_row_at_index(lastFocused_);
  for (int i = 0; (!row || !row->get_visible()) && get_row_at_index(i); ++i)
    row = get_row_at_index(i);
  if (!row || !row->get_visible() || !row->get_sensitive()) return false;
  // Through the row, so that the list's cursor (where the arrows start) is that row.
  return row->child_focus(direction);
}

void OneTabStopList::on_set_focus_child(Gtk::Widget* child) {
  if (auto* row = dynamic_cast<Gtk::ListBoxRow*>(child)) lastFocused_ = row->get_index();
  Gtk::ListBox::on_set_focus_child(child);
}

Gtk::Label* heading(const std::string& text, const char* styleClass) {
  auto* label = Gtk::manage(new Gtk::Label(text));
  label->set_xalign(0.0f);
  label->get_style_context()->add_class(styleClass);
  return label;
}

Gtk::Label* emptyListText(const std::string& text) {
  auto* label = Gtk::manage(new Gtk::Label(text));
  label->get_style_context()->add_class("gl-secondary");
  label->set_valign(Gtk::ALIGN_START);
  label->set_margin_top(12);
  label->show();
  return label;
}

}  // namespace gradeloom
