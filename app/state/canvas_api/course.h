// A course from the server's course list, or read back from the saved course list.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/platform/json.h"
#include "app/state/canvas_api/enrollment.h"
#include "app/state/canvas_api/ids.h"

namespace gradeloom {

struct Course {
  CourseId id;
  std::string name;
  // The signed-in user's own enrollments in the course (never saved).
  std::vector<Enrollment> enrollments;
  // What waits for the signed-in user's grading here, as Canvas counts it for them (asked with
  // the list; never saved).
  std::optional<std::int64_t> needsGrading;

  static Course fromJson(const Json& json);
  // {"id": ..., "name": ...}: the saved form.
  Json toJson() const;
  // Whether one of the enrollments has one of these roles (exact comparison).
  bool hasRole(const std::vector<std::string>& roles) const;
  bool operator==(const Course&) const = default;
};

}  // namespace gradeloom
