#include "app/views/rows/my_work.h"

#include "app/state/canvas_api/grading_page.h"

namespace gradeloom {

std::vector<MyWorkCourse> myWork(ServerInfoNotifier& state, const UserId& me) {
  std::vector<MyWorkCourse> out;
  for (const Course& course : state.courses()) {
    // Canvas counts every student the user may grade: none there, none for the user.
    if (course.needsGrading && *course.needsGrading <= 0) continue;
    MyWorkCourse part;
    part.courseId = course.id;
    part.name = course.name;
    const CourseInfo* info = state.courseInfo(course.id);
    part.known = info && state.loadedAt(course.id).has_value();
    part.canvasCount = course.needsGrading.value_or(0);
    if (part.known) {
      part.rows = queueRows(*info, me);
      sortOldestFirst(part.rows);
      part.headings = groupByAssignment(part.rows);
    }
    // Known here or not, a course where nothing is known to wait is not listed.
    if (part.rows.empty() && part.canvasCount <= 0) continue;
    out.push_back(std::move(part));
  }
  return out;
}

std::optional<std::string> gradingPageUri(const std::string& host, const CourseId& courseId,
                                          const QueueRow& row) {
  return row.anonymous ? anonymousSpeedGraderUri(host, courseId, row.assignmentId, row.anonymousId)
                       : speedGraderUri(host, courseId, row.assignmentId, row.studentId);
}

}  // namespace gradeloom
