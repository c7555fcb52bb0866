// What the course report says, computed without GTK: the screen and the PDF both show it.
#pragma once

#include <string>
#include <vector>

#include "app/state/course/course_info.h"

namespace gradeloom {

// The course report: its heading and one line per staff member (empty without a name).
struct ReportModel {
  std::string heading;
  std::vector<std::string> lines;
  bool operator==(const ReportModel&) const = default;
};
ReportModel reportModel(const CourseInfo* course);

}  // namespace gradeloom
