// A small bar chart of counts (one bar a day), drawn with cairo: on screen in the theme's
// colours, and on paper by the report's PDF. The figures are also its accessible description.
#pragma once

#include <cairo.h>
#include <gtkmm.h>

#include <string>
#include <vector>

namespace gradeloom {

struct BarArea {
  double x, y, width, height;
};

// Where each bar of `values` is drawn in a chart `width` × `height`: side by side with a gap,
// from a base line at the bottom, a count of `highest` (at least the highest of `values`)
// reaching the top; a count of 0 is a bar of no height.
std::vector<BarArea> barAreas(const std::vector<int>& values, double width, double height,
                              int highest = 0);

struct Rgba {
  double red, green, blue, alpha;
};

// Draws the chart at (x, y): its bars in `bar`, the base line in `line`.
void drawBars(cairo_t* cairo, const std::vector<int>& values, double x, double y, double width,
              double height, Rgba bar, Rgba line, int highest = 0);

class BarChart : public Gtk::DrawingArea {
 public:
  // `styleClass` gives the bars their colour ("gl-chart": the palette's chart colour;
  // "gl-chart-waiting": the waiting colour).
  BarChart(int width, int height, const char* styleClass);

  // The bars, and what a screen reader says of them; charts meant to be compared share their
  // `highest`.
  void setBars(std::vector<int> values, const std::string& name, const std::string& description,
               int highest = 0);
  const std::vector<int>& values() const { return values_; }
  // Where bar `i` is drawn, in the widget's own coordinates.
  BarArea barArea(std::size_t i) const;

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cairo) override;

 private:
  std::vector<int> values_;
  int highest_ = 0;
};

}  // namespace gradeloom
