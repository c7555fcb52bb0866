// The signed-in user's own waiting work across their courses, computed without GTK.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/state/server_info.h"
#include "app/views/rows/course_rows.h"
#include "app/views/rows/queue_headings.h"
#include "app/views/rows/staff_rows.h"

namespace gradeloom {

// One course's part of it.
struct MyWorkCourse {
  CourseId courseId;
  std::string name;
  // Whether this computer holds the course (loaded in this run, or its kept copy): its rows
  // then list the work, oldest first and grouped by assignment.
  bool known = false;
  std::vector<QueueRow> rows;
  std::vector<QueueHeading> headings;
  // Canvas's count of what waits there for anyone the user may grade (0 when not known).
  std::int64_t canvasCount = 0;
  bool operator==(const MyWorkCourse&) const = default;
};

// Every listed course where something waits, in the list's order: a course held here with the
// rows filed under `me`, and Canvas's count. A course where Canvas counts nothing and nothing is
// filed under `me` is left out.
std::vector<MyWorkCourse> myWork(ServerInfoNotifier& state, const UserId& me);

// Canvas's grading page at the row's submission (by anonymous id where grading is anonymous);
// nothing when the host name cannot make an address.
std::optional<std::string> gradingPageUri(const std::string& host, const CourseId& courseId,
                                          const QueueRow& row);

}  // namespace gradeloom
