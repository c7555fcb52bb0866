// A grading queue grouped by assignment, without GTK: Canvas's grading page moves between the
// students of one assignment, so staff grade assignment by assignment.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "app/platform/date_time.h"
#include "app/views/rows/staff_rows.h"

namespace gradeloom {

// The heading above one assignment's rows.
struct QueueHeading {
  AssignmentId assignmentId;
  std::string assignment;
  std::size_t waiting = 0;
  DateTime oldest;
  // The first of its rows in the queue (the student its grading page opens at).
  std::size_t firstRow = 0;
  bool operator==(const QueueHeading&) const = default;
};

// Brings each assignment's rows together, keeping their order; the assignments come in the order
// of their first row (after sorting the queue oldest first, the oldest wait first).
std::vector<QueueHeading> groupByAssignment(std::vector<QueueRow>& rows);

// "Homework 4 — 12 waiting, oldest 9 days".
std::string headingText(const QueueHeading& heading, const DateTime& now);

}  // namespace gradeloom
