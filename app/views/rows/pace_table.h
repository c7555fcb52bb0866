// The report's pace of grading, computed without GTK: per grader and per assignment what was
// graded each of the last 14 days and when what waits is clear at that pace, and the course's
// waiting work at the end of each day. The screen's charts, the PDF and the CSV show these.
#pragma once

#include <glib.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "app/platform/date_time.h"
#include "app/state/course/course_info.h"
#include "app/state/course/grading_activity.h"
#include "app/state/plans/grading_pace.h"

namespace gradeloom {

struct GraderPace {
  UserId graderId;
  std::string name;
  Pace pace;
  // "graded 23 this week, 4.6 a day; clear in 6 days".
  std::string line;
  // The chart's figures for a screen reader: "Graded per day over the last 14 days, from
  // Monday 7 December: 0, 3, …; graded 23 this week, …".
  std::string description;
  bool operator==(const GraderPace&) const = default;
};

struct AssignmentPace {
  AssignmentId assignmentId;
  std::string name;
  Pace pace;
  std::string line;
  // "due in 5 days, clear in 12 at this pace" for waiting work with a due date; empty without.
  std::string dueLine;
  // Due before its work is clear at this pace: said in the warning colour.
  bool behind = false;
  bool operator==(const AssignmentPace&) const = default;
};

struct PaceTable {
  // Nothing is shown before the course's gradings have been read.
  bool read = false;
  // Why they could not be read, when they never were.
  std::optional<std::string> failure;
  // Read from the graded submissions (each only by its last grading): at least these.
  bool lowerBound = false;
  // The 14 days, oldest first, as the CSV names them ("2026-12-05").
  std::array<std::string, kPaceDays> days;
  // The first of them as the charts' caption says it ("5 Dec").
  std::string firstDay;
  std::array<int, kPaceDays> waitingPerDay{};
  std::string waitingDescription;
  // The course's staff in its order.
  std::vector<GraderPace> graders;
  // The most any grader graded in a day: their charts share this scale.
  int mostInADay = 0;
  // The assignments with work waiting or graded in the last 14 days, in the course's order.
  std::vector<AssignmentPace> assignments;
  bool operator==(const PaceTable&) const = default;
};

PaceTable paceTable(const CourseInfo& course, const GradingActivity* activity, const DateTime& now,
                    GTimeZone* zone = nullptr);

// When what waits is clear, as a table's cell: "6 days", "not at this pace", "nothing waits".
std::string clearText(const Pace& pace);

// "due in 5 days, clear in 12 at this pace", "due today, not clear at this pace", "2 days past
// due, clear in 3 at this pace"; `dueIn` in calendar days.
std::string dueLine(int dueIn, const std::optional<int>& clearIn);

}  // namespace gradeloom
