/*
 * Builds the report's heading and staff lines in one pass; without a course, the heading has an
 * empty name and there are no lines.
 */
#include "app/views/rows/report_model.h"

#include "app/platform/translation.h"

namespace gradeloom {

ReportModel reportModel(const CourseInfo* course) {
  ReportModel report;
  report.heading = formatted(_("Report for Course %s"), {course ? course->name : std::string()});
  if (!course) return report;
  for (const auto& [userId, enrollment] : course->staffById)
    report.lines.push_back(enrollment.user ? enrollment.user->name : std::string());
  return report;
}

}  // namespace gradeloom
