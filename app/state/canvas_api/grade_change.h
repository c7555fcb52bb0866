// One change of a grade, as Canvas's grade-change log records it.
#pragma once

#include <optional>
#include <string>

#include "app/platform/date_time.h"
#include "app/platform/json.h"
#include "app/state/canvas_api/ids.h"

namespace gradeloom {

struct GradeChange {
  std::string id;
  DateTime at;
  // Who graded; nothing for a process (an autograded quiz, a tool), which Canvas logs without a
  // grader or with a negative id.
  std::optional<UserId> grader;
  AssignmentId assignmentId;

  // An event of the log ("id", "created_at", "links": {"grader", "assignment"}); fails with
  // FormatError when "created_at" does not parse.
  static GradeChange fromJson(const Json& json);
  bool operator==(const GradeChange&) const = default;
};

}  // namespace gradeloom
