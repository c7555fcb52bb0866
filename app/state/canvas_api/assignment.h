// An assignment, and an assignment group with its assignments.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/platform/date_time.h"
#include "app/platform/json.h"
#include "app/state/canvas_api/ids.h"

namespace gradeloom {

struct Assignment {
  AssignmentId id;
  std::string name;
  double pointsPossible = 0.0;
  // Graded without the graders knowing whose work it is, until its grades are posted.
  bool anonymizeStudents = false;
  // Graded provisionally by at most `graderCount` graders before `finalGraderId` publishes.
  bool moderatedGrading = false;
  int graderCount = 0;
  std::optional<UserId> finalGraderId = std::nullopt;
  // A group assignment graded member by member; otherwise one grade goes to the whole group
  // (Canvas still keeps a record per member).
  bool gradeGroupStudentsIndividually = false;
  // When it is due for everyone (Canvas sends none when sections or students have dates of
  // their own).
  std::optional<DateTime> dueAt = std::nullopt;
  // Canvas's own count of the students whose work needs a grade, as the signed-in user may see
  // them; sent to those who may grade. Not kept on this computer: it is as old as its listing.
  std::optional<long long> needsGradingCount = std::nullopt;

  static Assignment fromJson(const Json& json);
  bool operator==(const Assignment&) const = default;
};

struct AssignmentGroup {
  std::string name;
  std::vector<Assignment> assignments;

  static AssignmentGroup fromJson(const Json& json);
  bool operator==(const AssignmentGroup&) const = default;
};

}  // namespace gradeloom
