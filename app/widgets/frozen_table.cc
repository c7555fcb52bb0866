#include "app/widgets/frozen_table.h"

namespace gradeloom {

namespace {

constexpr int kColumnSpacing = 24;
constexpr int kRowSpacing = 8;

void spaceLikeTheRest(Gtk::Grid& grid) {
  grid.set_column_spacing(kColumnSpacing);
  grid.set_row_spacing(kRowSpacing);
}

}  // namespace

// Four parts: the corner, the headings (scrolled sideways with the body), the names (scrolled
// up and down with it) and the body. The three scrolled parts share the body's adjustments and
// draw no scrollbars of their own: the table's two scrollbars sit beside the body, so that
// every part is as wide or as tall as the part it follows.
FrozenTable::FrozenTable()
    : horizontal_(bodyScroller_.get_hadjustment(), Gtk::ORIENTATION_HORIZONTAL),
      vertical_(bodyScroller_.get_vadjustment(), Gtk::ORIENTATION_VERTICAL) {
  for (Gtk::Grid* grid : {&corner_, &headings_, &names_, &cells_}) spaceLikeTheRest(*grid);
  // The gaps between the parts are the grids' own; the scrollbars sit close to the body.
  corner_.set_margin_end(kColumnSpacing);
  nameScroller_.set_margin_end(kColumnSpacing);
  corner_.set_margin_bottom(kRowSpacing);
  headingScroller_.set_margin_bottom(kRowSpacing);
  headingScroller_.set_hadjustment(bodyScroller_.get_hadjustment());
  headingScroller_.set_policy(Gtk::POLICY_EXTERNAL, Gtk::POLICY_NEVER);
  nameScroller_.set_vadjustment(bodyScroller_.get_vadjustment());
  nameScroller_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_EXTERNAL);
  bodyScroller_.set_policy(Gtk::POLICY_EXTERNAL, Gtk::POLICY_EXTERNAL);
  bodyScroller_.set_hexpand(true);
  bodyScroller_.set_vexpand(true);
  headingScroller_.add(headings_);
  nameScroller_.add(names_);
  bodyScroller_.add(cells_);
  for (Gtk::ScrolledWindow* scroller : {&headingScroller_, &nameScroller_, &bodyScroller_})
    if (auto* viewport = dynamic_cast<Gtk::Viewport*>(scroller->get_child()))
      viewport->set_shadow_type(Gtk::SHADOW_NONE);
  corner_.set_valign(Gtk::ALIGN_START);
  attach(corner_, 0, 0);
  attach(headingScroller_, 1, 0);
  attach(nameScroller_, 0, 1);
  attach(bodyScroller_, 1, 1);
  attach(vertical_, 2, 1);
  attach(horizontal_, 1, 2);
  horizontal_.set_no_show_all(true);
  vertical_.set_no_show_all(true);
  for (Gtk::Scrollbar* bar : {&horizontal_, &vertical_})
    bar->get_adjustment()->signal_changed().connect(
        sigc::mem_fun(*this, &FrozenTable::showScrollbarsAsNeeded));
}

// Shown only when there is something to scroll to: hiding one leaves the other's need as it was.
void FrozenTable::showScrollbarsAsNeeded() {
  for (Gtk::Scrollbar* bar : {&horizontal_, &vertical_}) {
    auto adjustment = bar->get_adjustment();
    bar->set_visible(adjustment->get_upper() - adjustment->get_lower() >
                     adjustment->get_page_size() + 0.5);
  }
}

Gtk::Grid& FrozenTable::gridOf(int row, int column) {
  if (row == 0) return column == 0 ? corner_ : headings_;
  return column == 0 ? names_ : cells_;
}

void FrozenTable::setCells(const std::vector<std::vector<std::string>>& cells) {
  for (Gtk::Grid* grid : {&corner_, &headings_, &names_, &cells_})
    for (Gtk::Widget* child : grid->get_children()) grid->remove(*child);
  sameSize_.clear();
  labels_.clear();
  const int rows = static_cast<int>(cells.size());
  const int columns = rows == 0 ? 0 : static_cast<int>(cells.front().size());
  // Each column as wide as its widest cell, heading included; each row as tall as its tallest.
  std::vector<Glib::RefPtr<Gtk::SizeGroup>> columnWidths, rowHeights;
  for (int c = 0; c < columns; ++c)
    columnWidths.push_back(Gtk::SizeGroup::create(Gtk::SIZE_GROUP_HORIZONTAL));
  for (int r = 0; r < rows; ++r)
    rowHeights.push_back(Gtk::SizeGroup::create(Gtk::SIZE_GROUP_VERTICAL));
  for (int r = 0; r < rows; ++r) {
    labels_.emplace_back();
    for (int c = 0; c < columns; ++c) {
      const auto& row = cells[static_cast<std::size_t>(r)];
      const std::size_t at = static_cast<std::size_t>(c);
      auto* label = Gtk::manage(new Gtk::Label(at < row.size() ? row[at] : std::string()));
      label->set_xalign(0.0f);
      label->set_yalign(0.0f);
      if (r == 0 || c == 0) label->get_style_context()->add_class("gl-section-heading");
      // The parts' grids start at 0 where the body starts at its own first row or column.
      gridOf(r, c).attach(*label, c == 0 ? 0 : c - 1, r == 0 ? 0 : r - 1);
      columnWidths[at]->add_widget(*label);
      rowHeights[static_cast<std::size_t>(r)]->add_widget(*label);
      labels_.back().push_back(label);
    }
  }
  sameSize_ = std::move(columnWidths);
  sameSize_.insert(sameSize_.end(), rowHeights.begin(), rowHeights.end());
  for (Gtk::Grid* grid : {&corner_, &headings_, &names_, &cells_}) grid->show_all();
  headingScroller_.show_all();
  nameScroller_.show_all();
  bodyScroller_.show_all();
}

Gtk::Label* FrozenTable::cellLabel(int row, int column) const {
  if (row < 0 || column < 0 || row >= static_cast<int>(labels_.size())) return nullptr;
  const auto& labels = labels_[static_cast<std::size_t>(row)];
  return column < static_cast<int>(labels.size()) ? labels[static_cast<std::size_t>(column)]
                                                  : nullptr;
}

std::string FrozenTable::cellText(int row, int column) const {
  const Gtk::Label* label = cellLabel(row, column);
  return label ? std::string(label->get_text()) : std::string();
}

}  // namespace gradeloom
