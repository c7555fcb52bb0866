// Enrollments built in memory, for tests and benchmarks that fill a course without a server.
#pragma once

#include <string>

#include "app/state/canvas_api/enrollment.h"

namespace gradeloom::testing {

// An enrollment of this type with its user record (login "<name>@u", SIS id "SIS<id>"); with
// an empty name, without a user record.
inline Enrollment person(const std::string& id, const std::string& name, const std::string& type) {
  Enrollment e;
  e.userId = UserId(id);
  e.type = type;
  if (!name.empty()) {
    e.user = User{};
    e.user->id = UserId(id);
    e.user->name = name;
    e.user->loginId = name + "@u";
    e.user->sisUserId = "SIS" + id;
  }
  return e;
}

}  // namespace gradeloom::testing
