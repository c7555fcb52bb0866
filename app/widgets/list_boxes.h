// Lists the keyboard goes through as a desktop's lists do: one Tab stop per list, with arrows
// moving inside it; and lists of plain texts that take no focus at all.
#pragma once

#include <gtkmm.h>

#include <string>

namespace gradeloom {

// Tab enters at the row that last had the keyboard (the first one the first time) and leaves
// the list at the next press; Up, Down, Home and End move between the rows.
class OneTabStopList : public Gtk::ListBox {
 protected:
  bool on_focus(Gtk::DirectionType direction) override;
  void on_set_focus_child(Gtk::Widget* child) override;

 private:
  int lastFocused_ = 0;
};

// A managed label: `text` at the start of its line, styled by `styleClass`.
Gtk::Label* heading(const std::string& text, const char* styleClass);
// What an empty list says instead of showing a blank box (shown).
Gtk::Label* emptyListText(const std::string& text);

// Rows of text that do nothing when pressed: read, never focused.
class PlainTextList : public Gtk::ListBox {
 protected:
  bool on_focus(Gtk::DirectionType) override { return false; }
};

}  // namespace gradeloom
