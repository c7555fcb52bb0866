// The staff panel of a big course (300 staff, 50,000 ungraded submissions) rebuilding after a
// notification, against the one frame (16 ms) it may take; and the report of a 300-staff
// course written as PDF, against one second. Needs a display (run it under
// tools/test-session).
#include <memory>
#include <string>

#include "app/gradeloom.h"
#include "app/views/report_pdf.h"
#include "app/views/staff_view.h"
#include "bench/gtk_bench.h"
#include "tests/support/course_records.h"

namespace gradeloom {
namespace {

constexpr int kStaff = 300;
constexpr int kSubmissions = 50000;

CourseInfo bigCourse() {
  CourseInfo c("Big");
  for (int s = 0; s < kStaff; ++s) {
    const std::string id = "s" + std::to_string(s);
    c.staffById.set(UserId(id),
                    testing::person(id, "Staff Member " + std::to_string(s), "TaEnrollment"));
  }
  std::vector<Submission> submissions;
  for (int a = 0; a < 100; ++a) {
    std::string id = std::to_string(9000 + a);
    c.assignmentsById.set(AssignmentId(id), Assignment{AssignmentId(id), "Assignment " + id});
    c.configFile.assignments.set(
        AssignmentId(id),
        AssignmentGrading(AssignmentId(id), Grading::single, UserId("s" + std::to_string(a * 3))));
  }
  const std::int64_t now = DateTime::now().unixMicroseconds();
  for (int i = 0; i < kSubmissions; ++i) {
    Submission s;
    s.assignmentId = AssignmentId(std::to_string(9000 + i % 100));
    s.userId = UserId(std::to_string(100000 + i));
    s.submittedAt = DateTime::fromUnixMicroseconds(now - (i % 1000) * 3600000000LL);
    submissions.push_back(std::move(s));
  }
  c.setUngradedSubmissions(std::move(submissions));
  return c;
}

using bench::settle;

void BM_StaffViewRebuild(benchmark::State& state) {
  Gtk::Window window;
  window.set_default_size(1280, 720);
  auto root = std::make_unique<Gradeloom>(".", std::make_unique<MainLoopScheduler>());
  window.add(*root);
  ServerInfoNotifier& notifier = root->context().state();
  notifier.courseInfos.set("1", bigCourse());
  StaffView view(root->context(), "1");
  root->navigator().top()->setBody(view);
  window.show_all();
  settle();
  int turn = 0;
  for (auto _ : state) {
    // A claim: one student changes hands, the counts change, every row is recomputed.
    CourseInfo& course = *notifier.courseInfo("1");
    course.configFile.students.set(
        "u1", StudentGrading("u1", UserId("s" + std::to_string(turn++ % kStaff))));
    view.rebuild();
    settle();
  }
}
BENCHMARK(BM_StaffViewRebuild)->Unit(benchmark::kMillisecond)->Iterations(30);

void BM_ReportPdf(benchmark::State& state) {
  CourseInfo course = bigCourse();
  ReportModel report = reportModel(&course);
  const WorkloadTable workload = workloadTable(course);
  const DateTime now = DateTime::now();
  std::size_t bytes = 0;
  for (auto _ : state) bytes = reportPdf(report, workload, now, "Dana Whitfield").size();
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_ReportPdf)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
}  // namespace gradeloom

int main(int argc, char** argv) { return gradeloom::bench::runWithGtk(argc, argv); }
