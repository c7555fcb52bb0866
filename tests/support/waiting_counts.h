// The program's count of waiting students per assignment beside Canvas's own, as the simulator
// counts it.
#pragma once

#include <cstdio>
#include <map>
#include <set>
#include <string>

#include "app/state/course/course_info.h"
#include "tools/canvas_sim/simulator.h"

namespace gradeloom::testing {

// Each of the course's assignments: (students waiting here, Canvas's needs_grading_count).
// With `print`, one line each on standard output.
inline std::map<std::string, std::pair<std::size_t, std::size_t>> waitingCountsBesideCanvas(
    const CourseInfo& course, canvas_sim::Simulator& sim, const CourseId& courseId,
    bool print = true) {
  std::map<std::string, std::set<std::string>> students;
  auto count = [&students](const std::vector<Submission>& list) {
    for (const Submission& s : list) students[s.assignmentId.text()].insert(s.userId.text());
  };
  for (const auto& [grader, list] : course.ungradedByGrader) count(list);
  count(course.ungradedWithoutGrader);
  std::map<std::string, std::pair<std::size_t, std::size_t>> counts;
  for (const auto& [id, assignment] : course.assignmentsById) {
    const std::size_t canvas = sim.needsGradingCount(courseId.text(), std::stoll(id.text()));
    counts[id.text()] = {students[id.text()].size(), canvas};
    if (print)
      std::printf("course %s, %s (%s): %zu waiting here, needs_grading_count %zu\n",
                  courseId.text().c_str(), assignment.name.c_str(), id.text().c_str(),
                  students[id.text()].size(), canvas);
  }
  return counts;
}

}  // namespace gradeloom::testing
