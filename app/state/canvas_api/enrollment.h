// One enrollment of one user in one course.
#pragma once

#include <optional>
#include <string>

#include "app/platform/json.h"
#include "app/state/canvas_api/user.h"

namespace gradeloom {

struct Enrollment {
  UserId userId;
  std::string sisUserId;
  std::string type;  // "StudentEnrollment", "TeacherEnrollment", "TaEnrollment", ...
  SectionId courseSectionId;
  // A teacher or TA who sees and grades only the students of their own sections.
  bool limitedToSection = false;
  CourseId courseId;
  std::string role;
  std::optional<User> user;
  std::string enrollmentState;

  // Canvas's "Test Student", who stands in for a student when staff view the course as one.
  bool isTestStudent() const { return type == "StudentViewEnrollment"; }

  static Enrollment fromJson(const Json& json);
  bool operator==(const Enrollment&) const = default;
};

}  // namespace gradeloom
