// The report's pace for 30 graders: the whole view filled again with new figures and painted (a
// frame, against 16 ms), and painted again with nothing changed. Needs a display (run it
// under tools/test-session).
#include <gtkmm.h>

#include <memory>
#include <string>

#include "app/views/pace_view.h"
#include "bench/gtk_bench.h"
#include "tests/support/course_records.h"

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

// The pace computed from a big course, as the report does at every notification: 30 graders,
// 60 assignments, 50,000 waiting submissions and 20,000 gradings in the 14 days.
void BM_PaceTable(benchmark::State& state) {
  CourseInfo course("Big");
  for (int g = 0; g < kGraders; ++g) {
    const std::string id = "g" + std::to_string(g);
    course.fileEnrollment(testing::person(id, "Grader " + std::to_string(g), "TaEnrollment"));
  }
  AssignmentGroup group{"Assignments", {}};
  for (int a = 0; a < 60; ++a) {
    Assignment assignment{AssignmentId("a" + std::to_string(a)), "Assignment " + std::to_string(a)};
    course.assignmentsById.set(assignment.id, assignment);
    group.assignments.push_back(assignment);
  }
  course.assignmentGroupsByName.set("Assignments", group);
  const std::int64_t now = DateTime::now().unixMicroseconds();
  constexpr std::int64_t kFortnightUs = 14LL * 24 * 3600 * 1000000;
  std::vector<Submission> waiting;
  for (int i = 0; i < 50000; ++i) {
    Submission s;
    s.id = std::to_string(i);
    s.assignmentId = AssignmentId("a" + std::to_string(i % 60));
    s.userId = UserId(std::to_string(100000 + i));
    s.submittedAt = DateTime::fromUnixMicroseconds(now - kFortnightUs * (i % 1000) / 1000);
    waiting.push_back(std::move(s));
  }
  course.setUngradedSubmissions(std::move(waiting));
  course.gradingActivity.readUntil = DateTime::fromUnixMicroseconds(now);
  for (int i = 0; i < 20000; ++i)
    course.gradingActivity.events.push_back(GradeChange{
        "e" + std::to_string(i), DateTime::fromUnixMicroseconds(now - kFortnightUs * i / 20000),
        UserId("g" + std::to_string(i % kGraders)), AssignmentId("a" + std::to_string(i % 60))});
  for (auto _ : state) {
    const PaceTable table =
        paceTable(course, &course.gradingActivity, DateTime::fromUnixMicroseconds(now));
    benchmark::DoNotOptimize(table.graders.data());
  }
}
BENCHMARK(BM_PaceTable)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
}  // namespace gradeloom

int main(int argc, char** argv) { return gradeloom::bench::runWithGtk(argc, argv); }
