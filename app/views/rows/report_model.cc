#include "app/views/rows/report_model.h"

namespace gradeloom {

ReportModel reportModel(const CourseInfo* course) {
  ReportModel report;
  report.heading = "Report for Course " + (course ? course->name : std::string());
  if (!course) return report;
  for (const auto& [userId, enrollment] : course->staffById)
    report.lines.push_back(enrollment.user ? enrollment.user->name : std::string());
  return report;
}

}  // namespace gradeloom
