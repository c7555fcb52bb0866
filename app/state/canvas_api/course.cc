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
    for (const Json& e : requireArray(enrollments, "\"enrollments\""))
      course.enrollments.push_back(Enrollment::fromJson(e));
  }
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
