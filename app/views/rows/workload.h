// The report's workload table, computed without GTK: one row per grader, one column per
// assignment (per assignment group when there are more assignments than fit), with what each
// grader holds, what is waiting and how long the oldest has waited. The screen, the PDF and the
// CSV all show these figures.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/platform/date_time.h"
#include "app/state/course/course_info.h"

namespace gradeloom {

// More assignments than this and the columns are the assignment groups.
inline constexpr std::size_t kWorkloadColumnsThatFit = 6;

struct WorkloadFigures {
  // The submissions the grader is to grade by the arrangement: every student's for an
  // assignment graded by one person, their claimed students' or groups' otherwise.
  std::int64_t held = 0;
  std::int64_t waiting = 0;
  std::optional<DateTime> oldest;
  bool operator==(const WorkloadFigures&) const = default;
};

struct WorkloadRow {
  UserId graderId;
  std::string grader;
  // Claimed in the arrangement.
  std::int64_t students = 0;
  std::int64_t groups = 0;
  std::vector<WorkloadFigures> columns;
  WorkloadFigures total;
  bool operator==(const WorkloadRow&) const = default;
};

struct WorkloadTable {
  bool byAssignmentGroup = false;
  std::vector<std::string> columns;  // the assignments' or assignment groups' names
  std::vector<WorkloadRow> rows;     // the course's staff, in its order
  bool operator==(const WorkloadTable&) const = default;
};

WorkloadTable workloadTable(const CourseInfo& course,
                            std::size_t columnsThatFit = kWorkloadColumnsThatFit);

// "3 waiting of 8", and "oldest 9 days" when anything waits (empty otherwise).
std::string heldText(const WorkloadFigures& figures);
std::string oldestText(const WorkloadFigures& figures, const DateTime& now);
// A cell: "3 waiting of 8", with "oldest 9 days" on a second line when anything waits; `empty`
// where the grader neither holds nor waits on anything.
std::string figuresText(const WorkloadFigures& figures, const DateTime& now,
                        const std::string& empty);
// The whole table as text: row 0 the headings, column 0 the graders, column 1 their claims.
std::vector<std::vector<std::string>> workloadCells(const WorkloadTable& table, const DateTime& now,
                                                    const std::string& empty);
// Whole days the oldest has waited, or nothing.
std::optional<std::int64_t> oldestDays(const WorkloadFigures& figures, const DateTime& now);

}  // namespace gradeloom
