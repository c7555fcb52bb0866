// How fast the work moves: gradings per day from the grade-change log, the average per working
// day, and when what waits will be clear at that pace.
#pragma once

#include <glib.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/platform/date_time.h"
#include "app/state/canvas_api/grade_change.h"

namespace gradeloom {

inline constexpr int kPaceDays = 14;

struct Pace {
  // Gradings per day of the last 14 days in the user's zone, oldest first; the last is today.
  std::array<int, kPaceDays> perDay{};
  // Gradings of the last 7 days (today included), and their average per working day
  // (Monday to Friday) among those days.
  int lastWeek = 0;
  double perWorkingDay = 0;
  std::size_t waiting = 0;
  // Calendar days until what waits is graded at this pace (working days only are counted as
  // grading days); 0 when nothing waits; nothing when nothing was graded in the last 7 days.
  std::optional<int> clearInDays;
  bool operator==(const Pace&) const = default;
};

// The last 14 days in a zone, from their midnights found once: placing a time among them asks
// nothing of the zone again (a big course's log and waiting work hold tens of thousands).
class FortnightDays {
 public:
  // `zone`: the user's own when null.
  FortnightDays(const DateTime& now, GTimeZone* zone = nullptr);
  // 0 for today, 1 for yesterday, … ; kPaceDays for anything older than the fortnight, -1 for
  // anything after today.
  int daysAgo(const DateTime& time) const;
  // Monday is 1.
  int todayOfWeek() const { return todayOfWeek_; }

 private:
  // Tomorrow's midnight, then today's and each day's before it, newest first.
  std::array<std::int64_t, kPaceDays + 1> starts_{};
  int todayOfWeek_ = 1;
};

// The pace of gradings counted per day (`perDay`, oldest first; the last is today) with
// `waiting` still to grade.
Pace paceOfDays(const std::array<int, kPaceDays>& perDay, std::size_t waiting, int todayOfWeek);

// Counts one grading `ago` days back into `perDay` (nothing outside the fortnight).
void countDay(std::array<int, kPaceDays>& perDay, int ago);

// The pace of the gradings `counts` accepts among `log` (one per event: a regrade counts again),
// with `waiting` still to grade, at `now` in `zone` (the user's own when null).
Pace paceOf(const std::vector<GradeChange>& log,
            const std::function<bool(const GradeChange&)>& counts, std::size_t waiting,
            const DateTime& now, GTimeZone* zone = nullptr);

// Whole calendar days from `time`'s day to `now`'s in `zone` (the user's own when null): 0 for
// today, 1 for yesterday, negative for a day to come.
int daysAgo(const DateTime& time, const DateTime& now, GTimeZone* zone = nullptr);

// The work waiting at the end of each of the last 14 days, oldest first (the last is now):
// what waits now and was submitted by then, and what was graded after it.
std::array<int, kPaceDays> waitingAtEndOfDays(const std::vector<DateTime>& waitingSince,
                                              const std::vector<GradeChange>& log,
                                              const DateTime& now, GTimeZone* zone = nullptr);
std::array<int, kPaceDays> waitingAtEndOfDays(const std::vector<DateTime>& waitingSince,
                                              const std::vector<GradeChange>& log,
                                              const FortnightDays& days);

// A figure with one decimal, as the user's language writes it ("4.6", "4,6").
std::string oneDecimal(double value);

// "graded 23 this week, 4.6 a day; clear in 6 days", "…; not clear at this pace", "…; nothing
// waits".
std::string paceLine(const Pace& pace);

}  // namespace gradeloom
