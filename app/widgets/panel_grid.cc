#include "app/widgets/panel_grid.h"

#include <algorithm>

namespace gradeloom {

namespace {

// A divider never leaves a panel less than this share of the grid.
constexpr double kLeastShare = 0.15;

double clampedShare(double share) { return std::clamp(share, kLeastShare, 1.0 - kLeastShare); }

}  // namespace

PanelGrid::PanelGrid(Gtk::Widget& topLeft, Gtk::Widget& topRight, Gtk::Widget& bottomLeft,
                     Gtk::Widget& bottomRight)
    : Gtk::Paned(Gtk::ORIENTATION_VERTICAL),
      panels_{&topLeft, &topRight, &bottomLeft, &bottomRight} {
  // Both sides grow with the grid and neither shrinks below what its panel needs.
  top_.pack1(topLeft, true, false);
  top_.pack2(topRight, true, false);
  bottom_.pack1(bottomLeft, true, false);
  bottom_.pack2(bottomRight, true, false);
  pack1(top_, true, false);
  pack2(bottom_, true, false);
  set_name("panel-rows");
  top_.set_name("panel-columns-top");
  bottom_.set_name("panel-columns-bottom");

  // The two rows' column dividers move as one.
  top_.property_position().signal_changed().connect([this] { followDivider(top_, bottom_); });
  bottom_.property_position().signal_changed().connect([this] { followDivider(bottom_, top_); });
  // A divider moves by the user's drag, or by the grid's own layout (its first placing, a
  // resize): only a drag is the user's choice of place.
  for (Gtk::Paned* paned : {static_cast<Gtk::Paned*>(this), &top_, &bottom_}) {
    paned->signal_button_press_event().connect(
        [this](GdkEventButton*) {
          dragging_ = true;
          return false;
        },
        false);
    paned->signal_button_release_event().connect(
        [this](GdkEventButton*) {
          dragging_ = false;
          return false;
        },
        false);
  }
  property_position().signal_changed().connect([this] {
    if (!dragging_ || placing_ || enlarged_ || get_allocated_height() <= 1) return;
    rowSplit_ = static_cast<double>(get_position()) / get_allocated_height();
    splitsMoved_.emit();
  });
  // Placed after the allocation: a position set while the grid is being allocated is lost.
  signal_size_allocate().connect([this](Gtk::Allocation& allocation) {
    if (allocation.get_width() != placedWidth_ || allocation.get_height() != placedHeight_)
      placeSoon();
  });
}

PanelGrid::~PanelGrid() { placeLater_.disconnect(); }

void PanelGrid::setSplits(double column, double row) {
  columnSplit_ = clampedShare(column);
  rowSplit_ = clampedShare(row);
  // Placed at the next allocation as well: one under way may still place the panes its way.
  placedWidth_ = placedHeight_ = 0;
  placeSoon();
  queue_resize();
}

void PanelGrid::placeSoon() {
  if (placeLater_.connected()) return;
  placeLater_ = Glib::signal_idle().connect([this] {
    applySplits();
    return false;
  });
}

void PanelGrid::applySplits() {
  if (enlarged_) return;
  const int width = get_allocated_width(), height = get_allocated_height();
  if (width <= 1 || height <= 1) return;
  placing_ = true;
  placedWidth_ = width;
  placedHeight_ = height;
  set_position(static_cast<int>(rowSplit_ * height + 0.5));
  top_.set_position(static_cast<int>(columnSplit_ * width + 0.5));
  bottom_.set_position(top_.get_position());
  placing_ = false;
}

void PanelGrid::followDivider(Gtk::Paned& moved, Gtk::Paned& other) {
  if (placing_ || enlarged_) return;
  if (other.get_position() != moved.get_position()) {
    placing_ = true;
    other.set_position(moved.get_position());
    placing_ = false;
  }
  if (!dragging_ || get_allocated_width() <= 1) return;
  columnSplit_ = static_cast<double>(moved.get_position()) / get_allocated_width();
  splitsMoved_.emit();
}

void PanelGrid::enlarge(Gtk::Widget* panel) {
  if (panel && std::find(panels_.begin(), panels_.end(), panel) == panels_.end()) return;
  enlarged_ = panel;
  for (Gtk::Widget* each : panels_) each->set_visible(!panel || each == panel);
  top_.set_visible(!panel || panel == panels_[0] || panel == panels_[1]);
  bottom_.set_visible(!panel || panel == panels_[2] || panel == panels_[3]);
  if (!panel) {
    placedWidth_ = placedHeight_ = 0;
    queue_resize();
  }
}

Gtk::Widget* PanelGrid::panelWithFocus() const {
  for (Gtk::Widget* panel : panels_) {
    const auto* container = dynamic_cast<const Gtk::Container*>(panel);
    if (panel->get_visible() && (panel->has_focus() || (container && container->get_focus_child())))
      return panel;
  }
  return nullptr;
}

}  // namespace gradeloom
