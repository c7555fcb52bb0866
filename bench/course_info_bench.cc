// Filing enrollments and attributing ungraded submissions must stay linear: the figures below
// are reported per element, so a linear cost gives the same time per element at every size
// (compare the rows of one run; Google Benchmark's BigO fit says the same).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "app/state/course/course_info.h"
#include "app/state/plans/work_division.h"
#include "tools/canvas_sim/records.h"

namespace gradeloom {
namespace {

// How many of each a course's enrollment listing holds.
struct Roster {
  int students = 0;
  int staff = 0;
};

Json enrollments(Roster roster) {
  Json list = Json::array();
  for (int i = 0; i < roster.staff; ++i)
    list.push_back({{"user_id", 100000 + i},
                    {"type", i % 5 ? "TaEnrollment" : "TeacherEnrollment"},
                    {"role", "TaEnrollment"},
                    {"course_id", 1},
                    {"sis_user_id", nullptr},
                    {"user", {{"id", 100000 + i}, {"name", "Staff"}, {"login_id", "s"}}}});
  for (int i = 0; i < roster.students; ++i)
    list.push_back(
        {{"user_id", i},
         {"type", "StudentEnrollment"},
         {"role", "StudentEnrollment"},
         {"course_id", 1},
         {"course_section_id", 7},
         {"enrollment_state", "active"},
         {"user", {{"id", i}, {"name", "Student"}, {"login_id", "x"}, {"group_ids", {i % 40}}}}});
  return list;
}

void BM_FileEnrollments(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  Json list = enrollments({.students = count, .staff = 300});
  for (auto _ : state) {
    CourseInfo info("Course");
    info.setEnrollments(list);
    benchmark::DoNotOptimize(info.studentsById.size());
  }
  state.SetComplexityN(count);
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_FileEnrollments)->RangeMultiplier(2)->Range(625, 5000)->Complexity(benchmark::oN);

// Dividing 5,000 students among 30 staff, a fifth of them claimed already (target: under 5 ms).
void BM_PlanDivision(benchmark::State& state) {
  CourseInfo info("Course");
  info.setEnrollments(enrollments({.students = 5000, .staff = 30}));
  ConfigFile arrangement;
  DivisionRequest request;
  for (int i = 0; i < 30; ++i) request.staffIds.push_back(UserId(std::to_string(100000 + i)));
  for (int i = 0; i < 5000; i += 5)
    arrangement.students.set(
        UserId(std::to_string(i)),
        StudentGrading(UserId(std::to_string(i)), UserId(request.staffIds[i % 7])));
  for (auto _ : state) {
    DivisionPlan plan = planDivision(info, arrangement, request);
    benchmark::DoNotOptimize(plan.items.size());
  }
}
BENCHMARK(BM_PlanDivision)->Unit(benchmark::kMillisecond);

// Every arrangement in play: a third of the assignments single, a third by student, a third
// by group; every student and group claimed by one of 300 staff.
void BM_AttributeUngraded(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  CourseInfo info("Course");
  info.setEnrollments(enrollments({.students = 5000, .staff = 300}));
  for (int a = 0; a < 60; ++a) {
    std::string id = std::to_string(a);
    Grading g = a % 3 == 0 ? Grading::single : a % 3 == 1 ? Grading::byStudent : Grading::byGroup;
    info.configFile.assignments.set(
        AssignmentId(id),
        AssignmentGrading(AssignmentId(id), g, UserId(std::to_string(100000 + a % 300))));
  }
  for (int s = 0; s < 5000; ++s)
    info.configFile.students.set(
        UserId(std::to_string(s)),
        StudentGrading(UserId(std::to_string(s)), UserId(std::to_string(100000 + s % 300))));
  for (int g = 0; g < 40; ++g)
    info.configFile.groups.set(
        GroupId(std::to_string(g)),
        GroupGrading(GroupId(std::to_string(g)), UserId(std::to_string(100000 + g))));
  std::vector<Submission> submissions(count);
  for (int i = 0; i < count; ++i) {
    submissions[i].assignmentId = AssignmentId(std::to_string(i % 60));
    submissions[i].userId = UserId(std::to_string(i % 5000));
    submissions[i].groupId = GroupId(std::to_string(i % 40));
  }
  for (auto _ : state) {
    info.setUngradedSubmissions(submissions);
    benchmark::DoNotOptimize(info.ungradedByGrader.size());
  }
  state.SetComplexityN(count);
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_AttributeUngraded)->RangeMultiplier(2)->Range(6250, 50000)->Complexity(benchmark::oN);

// Reading 50,000 ungraded submissions as they arrive (Canvas's shape, with the group), against
// parsing their JSON alone: records and filing should cost at most half as much again.
std::string submissionsText(int count) {
  canvas_sim::Json list = canvas_sim::Json::array();
  for (int i = 0; i < count; ++i)
    list.push_back(canvas_sim::records::submission(700000 + i, i % 60, i % 5000,
                                                   "2026-12-01T21:14:07Z", i % 40, "Team"));
  return list.dump();
}

void BM_ParseSubmissionsJsonOnly(benchmark::State& state) {
  const std::string text = submissionsText(50000);
  for (auto _ : state) benchmark::DoNotOptimize(parseJson(text).size());
}
BENCHMARK(BM_ParseSubmissionsJsonOnly)->Unit(benchmark::kMillisecond);

void BM_ReadAndFileSubmissions(benchmark::State& state) {
  const std::string text = submissionsText(50000);
  CourseInfo info("Course");
  info.setEnrollments(enrollments({.students = 5000, .staff = 300}));
  for (int a = 0; a < 60; ++a)
    info.configFile.assignments.set(
        AssignmentId(std::to_string(a)),
        AssignmentGrading(AssignmentId(std::to_string(a)), Grading::single,
                          UserId(std::to_string(100000 + a % 300))));
  for (auto _ : state) {
    Json list = parseJson(text);
    std::vector<Submission> submissions;
    submissions.reserve(list.size());
    for (const Json& element : list) submissions.push_back(Submission::fromJson(element));
    info.setUngradedSubmissions(std::move(submissions));
    benchmark::DoNotOptimize(info.ungradedByGrader.size());
  }
}
BENCHMARK(BM_ReadAndFileSubmissions)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace gradeloom

BENCHMARK_MAIN();
