// The students and groups panels of a big course (5,000 students, 500 groups of 10): building
// the tree's model from nothing against one rebuild after a claim, which reconciles the rows in
// place. Both include computing the rows and letting GTK process what changed. The rebuild must
// cost at most 5 % of the full build, and stay within one frame (16 ms). Needs a display (run
// it under tools/test-session).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "app/views/rows/claim_rows.h"
#include "app/widgets/keyed_tree.h"
#include "bench/gtk_bench.h"
#include "tests/support/course_records.h"

namespace gradeloom {
namespace {

constexpr int kStudents = 5000;
constexpr int kGroups = 500;
const std::optional<UserId> kMe = "s0";

CourseInfo bigCourse() {
  CourseInfo c("Big");
  for (int s = 0; s < 6; ++s) {
    const std::string id = "s" + std::to_string(s);
    c.staffById.set(UserId(id),
                    testing::person(id, "Staff Member " + std::to_string(s), "TaEnrollment"));
  }
  for (int i = 0; i < kStudents; ++i) {
    const std::string id = std::to_string(100000 + i);
    c.studentsById.set(UserId(id), testing::person(id, "Student Number " + std::to_string(i),
                                                   "StudentEnrollment"));
    if (i % 2)
      c.configFile.students.set(UserId(id),
                                StudentGrading(UserId(id), UserId("s" + std::to_string(i % 6))));
  }
  for (int g = 0; g < kGroups; ++g) {
    Group group;
    group.id = GroupId(std::to_string(7000 + g));
    group.name = "Team " + std::to_string(g);
    for (int m = 0; m < 10; ++m)
      group.members.push_back(UserId(std::to_string(100000 + g * 10 + m)));
    group.membersCount = 10;
    c.groupsById.set(group.id, group);
    if (g % 3) c.configFile.groups.set(group.id, GroupGrading(group.id, "s1"));
  }
  return c;
}

using bench::settle;

// A window holding both panels' trees, as the course page does.
struct Panels {
  Gtk::Window window;
  Gtk::Box box{Gtk::ORIENTATION_HORIZONTAL};
  KeyedTree students{"Students"};
  KeyedTree groups{"Student Groups"};
  Panels() {
    window.set_default_size(1280, 720);
    box.pack_start(students);
    box.pack_start(groups);
    window.add(box);
    window.show_all();
    settle();
  }
  void show(const CourseInfo& course) {
    students.show(studentRows(&course, StudentGroupFilter::all, kMe));
    groups.show(groupRows(&course, StudentGroupFilter::all, kMe));
    settle();
  }
};

void BM_BuildFromNothing(benchmark::State& state) {
  CourseInfo course = bigCourse();
  for (auto _ : state) {
    state.PauseTiming();
    auto panels = std::make_unique<Panels>();
    state.ResumeTiming();
    panels->show(course);
    state.PauseTiming();
    panels.reset();
    settle();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_BuildFromNothing)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_RebuildAfterAClaim(benchmark::State& state) {
  CourseInfo course = bigCourse();
  Panels panels;
  panels.show(course);
  int turn = 0;
  for (auto _ : state) {
    // One student and one group change hands, as a claim does; then every panel rebuilds.
    std::string student = std::to_string(100000 + (turn * 7919) % kStudents);
    std::string group = std::to_string(7000 + (turn * 31) % kGroups);
    course.configFile.students.set(UserId(student),
                                   StudentGrading(UserId(student), turn % 2 ? "s0" : "s2"));
    course.configFile.groups.set(GroupId(group),
                                 GroupGrading(GroupId(group), turn % 2 ? "s0" : "s2"));
    ++turn;
    panels.show(course);
  }
}
BENCHMARK(BM_RebuildAfterAClaim)->Unit(benchmark::kMillisecond)->Iterations(50);

// A course shown from its kept copy, then the background load's result applied in one go, as
// a refresh does: every enrollment, group and member filed again (in place), then both panels
// rebuilt. The main loop is held for that long; at 60 frames a second, more than 33 ms would
// drop more than two frames.
void BM_ApplyARefreshedLoad(benchmark::State& state) {
  CourseInfo course = bigCourse();
  Panels panels;
  panels.show(course);
  const std::vector<Enrollment> enrollments = course.students();
  const std::vector<Group> groups = course.groups();
  double longest = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    for (const Enrollment& enrollment : enrollments) course.fileEnrollment(enrollment);
    for (const Group& group : groups) {
      Group& filed = course.groupsById.set(group.id, group);
      filed.members.clear();
      for (const UserId& member : group.members) filed.members.push_back(member);
    }
    panels.show(course);
    longest = std::max(
        longest, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                     .count());
  }
  state.counters["longest_ms"] = longest;
  state.counters["frames_dropped"] = std::floor(longest / (1000.0 / 60));
}
BENCHMARK(BM_ApplyARefreshedLoad)->Unit(benchmark::kMillisecond)->Iterations(10);

// The ratio the target is about, measured in this run: medians of paired runs.
void printRatio() {
  using Clock = std::chrono::steady_clock;
  auto ms = [](Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
  };
  std::vector<double> model, laidOut, rebuild;
  CourseInfo course = bigCourse();
  for (int run = 0; run < 5; ++run) {
    auto panels = std::make_unique<Panels>();
    auto start = Clock::now();
    panels->students.show(studentRows(&course, StudentGroupFilter::all, kMe));
    panels->groups.show(groupRows(&course, StudentGroupFilter::all, kMe));
    auto filled = Clock::now();
    settle();
    auto settled = Clock::now();
    model.push_back(ms(start, filled));
    laidOut.push_back(ms(start, settled));
    for (int claim = 0; claim < 5; ++claim) {
      std::string student = std::to_string(100000 + (run * 5 + claim) * 97 % kStudents);
      course.configFile.students.set(UserId(student),
                                     StudentGrading(UserId(student), claim % 2 ? "s0" : "s3"));
      auto before = Clock::now();
      panels->show(course);
      rebuild.push_back(ms(before, Clock::now()));
    }
  }
  auto median = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  };
  std::printf(
      "model built from nothing: %.1f ms (%.1f ms until the view has measured it)\n"
      "one rebuild after a claim: %.2f ms = %.1f %% of the model build, %.1f %% with the view's "
      "measuring\n",
      median(model), median(laidOut), median(rebuild), 100 * median(rebuild) / median(model),
      100 * median(rebuild) / median(laidOut));
}

}  // namespace
}  // namespace gradeloom

int main(int argc, char** argv) {
  return gradeloom::bench::runWithGtk(argc, argv, gradeloom::printRatio);
}
