/*
 * Turns a course's JSON into a record and back, where the way back writes just the id and name, so
 * that a course read from the saved form has no enrollments or grading count and hasRole answers
 * false for it.
 */
#include "app/state/canvas_api/course.h"

#include <algorithm>

namespace gradeloom {

Course Course::fromJson(const Json& json) {
  requireObject(json, "A course");
  Course course;
  course.id = CourseId(textForm(json, "id"));
  course.name = textOrDefault(json, "name", "<unknown>");
  const Json& enrollments = member(json, "enrollments");
  if (!enrollments.is_null()) {
    // Nothing is caught here, so one enrollment that cannot be read fails the whole course.
    for (const Json& e : requireArray(enrollments, "\"enrollments\""))
      course.enrollments.push_back(Enrollment::fromJson(e));
  }
  // A count that is not a whole number is no count.
  if (const Json& count = member(json, "needs_grading_count");
      count.is_number_integer() && count.get<std::int64_t>() >= 0)
    course.needsGrading = count.get<std::int64_t>();
  return course;
}

Json Course::toJson() const {
  Json out = Json::object();
  out["id"] = id;
  out["name"] = name;
  return out;
}

bool Course::hasRole(const std::vector<std::string>& roles) const {
  return std::any_of(enrollments.begin(), enrollments.end(), [&](const Enrollment& e) {
    return std::find(roles.begin(), roles.end(), e.role) != roles.end();
  });
}

}  // namespace gradeloom
