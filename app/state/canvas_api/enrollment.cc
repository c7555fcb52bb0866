/*
 * Copies one enrollment's JSON into a typed record, taking ids in text form whether they came as
 * integers or text.
 */
#include "app/state/canvas_api/enrollment.h"

namespace gradeloom {

Enrollment Enrollment::fromJson(const Json& json) {
  requireObject(json, "An enrollment");
  Enrollment e;
  e.userId = UserId(textForm(json, "user_id"));
  e.sisUserId = textForm(json, "sis_user_id");
  e.type = textForm(json, "type");
  e.courseSectionId = SectionId(textForm(json, "course_section_id"));
  // A null or non-boolean value, such as the text "true", compares unequal and leaves the flag
  // false.
  e.limitedToSection = member(json, "limit_privileges_to_course_section") == true;
  e.courseId = CourseId(textForm(json, "course_id"));
  e.role = textForm(json, "role");
  const Json& user = member(json, "user");
  if (!user.is_null()) e.user = User::fromJson(user);
  e.enrollmentState = textForm(json, "enrollment_state");
  return e;
}

}  // namespace gradeloom
