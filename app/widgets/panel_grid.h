// Four panels in two rows of two, with a divider between the columns (one for both rows) and
// one between the rows, each dragged to give one side more room; and one panel enlarged to the
// whole grid and back. The dividers' places are fractions of the grid, so they follow a resize.
#pragma once

#include <gtkmm.h>

#include <array>

namespace gradeloom {

class PanelGrid : public Gtk::Paned {
 public:
  PanelGrid(Gtk::Widget& topLeft, Gtk::Widget& topRight, Gtk::Widget& bottomLeft,
            Gtk::Widget& bottomRight);
  ~PanelGrid() override;
  PanelGrid(const PanelGrid&) = delete;
  PanelGrid& operator=(const PanelGrid&) = delete;

  // Where the dividers are, as fractions of the grid's width and height (0.5: the middle).
  double columnSplit() const { return columnSplit_; }
  double rowSplit() const { return rowSplit_; }
  void setSplits(double column, double row);
  // Emitted when the user has moved a divider.
  sigc::signal<void()>& signalSplitsMoved() { return splitsMoved_; }

  // Shows `panel` (one of the four) alone in the whole grid; nothing to show all four again.
  void enlarge(Gtk::Widget* panel);
  Gtk::Widget* enlarged() const { return enlarged_; }
  // The panel that holds the keyboard focus, if any.
  Gtk::Widget* panelWithFocus() const;

 private:
  void applySplits();
  // Applies the splits once the grid's allocation is over.
  void placeSoon();
  void followDivider(Gtk::Paned& moved, Gtk::Paned& other);

  Gtk::Paned top_{Gtk::ORIENTATION_HORIZONTAL};
  Gtk::Paned bottom_{Gtk::ORIENTATION_HORIZONTAL};
  std::array<Gtk::Widget*, 4> panels_;
  double columnSplit_ = 0.5;
  double rowSplit_ = 0.5;
  // Set while the grid places the dividers itself (not the user's move).
  bool placing_ = false;
  // A pointer button is down in the grid (a drag of a divider is the user's).
  bool dragging_ = false;
  int placedWidth_ = 0;
  int placedHeight_ = 0;
  Gtk::Widget* enlarged_ = nullptr;
  sigc::connection placeLater_;
  sigc::signal<void()> splitsMoved_;
};

}  // namespace gradeloom
