/*
 * Turns a list of counts into vertical bars standing on a base line. barAreas does the geometry
 * alone; drawBars paints it on any cairo context, and the BarChart widget uses both, so barArea
 * reports the same rectangles that on_draw paints at the current allocation.
 */
#include "app/widgets/bar_chart.h"

#include <algorithm>

namespace gradeloom {

namespace {

// The base line's height; the bars stand on it.
constexpr double kLine = 1;

Rgba rgbaOf(const Gdk::RGBA& colour) {
  return {colour.get_red(), colour.get_green(), colour.get_blue(), colour.get_alpha()};
}

}  // namespace

std::vector<BarArea> barAreas(const std::vector<int>& values, double width, double height,
                              int highest) {
  std::vector<BarArea> areas;
  if (values.empty()) return areas;
  // The floor of 1 keeps the division below defined when all values are zero, and a value above
  // the caller's highest raises the scale instead of overflowing the top.
  highest = std::max({1, highest, *std::max_element(values.begin(), values.end())});
  const double slot = width / static_cast<double>(values.size());
  const double gap = std::max(1.0, slot / 5);
  const double room = height - kLine;
  for (std::size_t i = 0; i < values.size(); ++i) {
    // Negative values count as zero. With height 41 and highest 10, a value of 5 gets 40 * 5 / 10
    // = 20 pixels, its top at y 20.
    const double tall = room * std::max(0, values[i]) / highest;
    areas.push_back({slot * static_cast<double>(i) + gap / 2, room - tall, slot - gap, tall});
  }
  return areas;
}

void drawBars(cairo_t* cairo, const std::vector<int>& values, double x, double y, double width,
              double height, Rgba bar, Rgba line, int highest) {
  cairo_save(cairo);
  cairo_set_source_rgba(cairo, bar.red, bar.green, bar.blue, bar.alpha);
  for (const BarArea& area : barAreas(values, width, height, highest))
    if (area.height > 0) cairo_rectangle(cairo, x + area.x, y + area.y, area.width, area.height);
  cairo_fill(cairo);
  cairo_set_source_rgba(cairo, line.red, line.green, line.blue, line.alpha);
  cairo_rectangle(cairo, x, y + height - kLine, width, kLine);
  cairo_fill(cairo);
  cairo_restore(cairo);
}

BarChart::BarChart(int width, int height, const char* styleClass) {
  set_size_request(width, height);
  get_style_context()->add_class(styleClass);
  // Read by a screen reader as a picture with its figures.
  get_accessible()->set_role(Atk::ROLE_IMAGE);
}

void BarChart::setBars(std::vector<int> values, const std::string& name,
                       const std::string& description, int highest) {
  // Only changed figures cause a redraw; the texts below are set regardless, as their wording can
  // change while the figures stay the same.
  if (values != values_ || highest != highest_) {
    values_ = std::move(values);
    highest_ = highest;
    queue_draw();
  }
  get_accessible()->set_name(name);
  get_accessible()->set_description(description);
  set_tooltip_text(description);
}

BarArea BarChart::barArea(std::size_t i) const {
  const std::vector<BarArea> areas =
      barAreas(values_, get_allocated_width(), get_allocated_height(), highest_);
  return i < areas.size() ? areas[i] : BarArea{0, 0, 0, 0};
}

bool BarChart::on_draw(const Cairo::RefPtr<Cairo::Context>& cairo) {
  const Glib::RefPtr<Gtk::StyleContext> style = get_style_context();
  const Rgba bar = rgbaOf(style->get_color(style->get_state()));
  Gdk::RGBA text;
  // The bars take the widget's own style colour; the base line takes the theme's text colour at
  // half opacity, or the bars' colour where the theme doesn't define that name.
  if (!style->lookup_color("theme_fg_color", text)) text = style->get_color(style->get_state());
  Rgba line = rgbaOf(text);
  line.alpha *= 0.5;
  drawBars(cairo->cobj(), values_, 0, 0, get_allocated_width(), get_allocated_height(), bar, line,
           highest_);
  return true;
}

}  // namespace gradeloom
