// The report's pace for 30 graders: the whole view filled again with new figures and painted (a
// frame, against 16 ms), and painted again with nothing changed. Needs a display (run it
// under tools/test-session).
#include <gtkmm.h>

#include <memory>
#include <string>

#include "app/views/pace_view.h"
#include "bench/gtk_bench.h"

namespace gradeloom {
namespace {

constexpr int kGraders = 30;

PaceTable paceOfGraders(int turn) {
  PaceTable table;
  table.read = true;
  for (int d = 0; d < kPaceDays; ++d) table.waitingPerDay[static_cast<std::size_t>(d)] = 300 + d;
  for (int g = 0; g < kGraders; ++g) {
    GraderPace grader;
    grader.graderId = UserId("g" + std::to_string(g));
    grader.name = "Grader " + std::to_string(g);
    for (int d = 0; d < kPaceDays; ++d)
      grader.pace.perDay[static_cast<std::size_t>(d)] = (g * 7 + d * 3 + turn) % 25;
    grader.line = "graded 23 this week, 4.6 a day; clear in 6 days";
    grader.description = "Graded per day over the last 14 days";
    table.mostInADay = 24;
    table.graders.push_back(std::move(grader));
  }
  return table;
}

using bench::settle;

// The window laid out and every chart and label of the view painted, as a frame does, into an
// image.
void paint(Gtk::Window& window, Gtk::Widget& view) {
  window.check_resize();
  auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, view.get_allocated_width(),
                                             view.get_allocated_height());
  auto cairo = Cairo::Context::create(surface);
  gtk_widget_draw(view.gobj(), cairo->cobj());
  surface->flush();
}

// The view in a window of a laptop's size, showing the pace of 30 graders.
struct ShownPace {
  ShownPace() {
    window.set_default_size(1280, 720);
    window.add(view);
    window.show_all();
    view.setTable(paceOfGraders(0));
    settle();
  }
  Gtk::Window window;
  PaceView view;
};

void BM_PaceView(benchmark::State& state) {
  ShownPace shown;
  int turn = 1;
  for (auto _ : state) {
    shown.view.setTable(paceOfGraders(turn++));
    settle();
    paint(shown.window, shown.view);
  }
}
BENCHMARK(BM_PaceView)->Unit(benchmark::kMillisecond)->Iterations(30);

// Only the drawing: the charts as they are, painted again.
void BM_PaceViewRedraw(benchmark::State& state) {
  ShownPace shown;
  for (auto _ : state) {
    settle();
    paint(shown.window, shown.view);
  }
}
BENCHMARK(BM_PaceViewRedraw)->Unit(benchmark::kMillisecond)->Iterations(30);

}  // namespace
}  // namespace gradeloom

int main(int argc, char** argv) { return gradeloom::bench::runWithGtk(argc, argv); }
