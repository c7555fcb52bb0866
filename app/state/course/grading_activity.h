// What is known of a course's gradings of the last 14 days.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/platform/date_time.h"
#include "app/state/canvas_api/grade_change.h"

namespace gradeloom {

struct GradingActivity {
  std::vector<GradeChange> events;
  // When the last read asked up to.
  std::optional<DateTime> readUntil;
  // Read from the graded submissions, which keep only their last grading: the counts are at
  // least these.
  bool lowerBound = false;
  // Why the last read failed, until one succeeds (not kept on this computer).
  std::optional<std::string> failure;
  bool operator==(const GradingActivity&) const = default;
};

}  // namespace gradeloom
