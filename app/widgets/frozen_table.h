// A table of texts whose heading row and first column stay in view while the rest scrolls
// under them, with scrollbars that stay drawn wherever the table is bigger than its place.
#pragma once

#include <gtkmm.h>

#include <string>
#include <vector>

namespace gradeloom {

class FrozenTable : public Gtk::Grid {
 public:
  FrozenTable();

  // Row 0 holds the headings; column 0 names each row. Every row has the headings' length.
  void setCells(const std::vector<std::vector<std::string>>& cells);
  // The text of a cell, or "" outside the table.
  std::string cellText(int row, int column) const;
  // The cell's label (null outside the table).
  Gtk::Label* cellLabel(int row, int column) const;
  // The part that scrolls both ways, and its scrollbars.
  Gtk::ScrolledWindow& body() { return bodyScroller_; }
  Gtk::Scrollbar& horizontalScrollbar() { return horizontal_; }
  Gtk::Scrollbar& verticalScrollbar() { return vertical_; }

 private:
  Gtk::Grid& gridOf(int row, int column);
  void showScrollbarsAsNeeded();

  Gtk::Grid corner_, headings_, names_, cells_;
  Gtk::ScrolledWindow headingScroller_, nameScroller_, bodyScroller_;
  Gtk::Scrollbar horizontal_, vertical_;
  std::vector<Glib::RefPtr<Gtk::SizeGroup>> sameSize_;
  std::vector<std::vector<Gtk::Label*>> labels_;
};

}  // namespace gradeloom
