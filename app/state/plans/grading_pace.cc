#include "app/state/plans/grading_pace.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/platform/translation.h"

namespace gradeloom {

namespace {

// Days from the start of `time`'s day in `zone` to the start of `today`'s day there.
int daysBefore(GDateTime* today, const DateTime& time, GTimeZone* zone) {
  GDateTime* utc = g_date_time_new_from_unix_utc(time.unixMicroseconds() / G_USEC_PER_SEC);
  GDateTime* local = g_date_time_to_timezone(utc, zone);
  GDate a, b;
  g_date_clear(&a, 1);
  g_date_clear(&b, 1);
  g_date_set_dmy(&a, static_cast<GDateDay>(g_date_time_get_day_of_month(local)),
                 static_cast<GDateMonth>(g_date_time_get_month(local)),
                 static_cast<GDateYear>(g_date_time_get_year(local)));
  g_date_set_dmy(&b, static_cast<GDateDay>(g_date_time_get_day_of_month(today)),
                 static_cast<GDateMonth>(g_date_time_get_month(today)),
                 static_cast<GDateYear>(g_date_time_get_year(today)));
  g_date_time_unref(local);
  g_date_time_unref(utc);
  return g_date_days_between(&a, &b);
}

// The zone to count days in: `zone`, or the user's own. Owned by the caller.
GTimeZone* zoneOrLocal(GTimeZone* zone) {
  return zone ? g_time_zone_ref(zone) : g_time_zone_new_local();
}

bool workingDay(int dayOfWeek) { return dayOfWeek >= 1 && dayOfWeek <= 5; }  // Monday is 1

}  // namespace

int daysAgo(const DateTime& time, const DateTime& now, GTimeZone* zone) {
  GTimeZone* own = zoneOrLocal(zone);
  GDateTime* utc = g_date_time_new_from_unix_utc(now.unixMicroseconds() / G_USEC_PER_SEC);
  GDateTime* today = g_date_time_to_timezone(utc, own);
  const int days = daysBefore(today, time, own);
  g_date_time_unref(today);
  g_date_time_unref(utc);
  g_time_zone_unref(own);
  return days;
}

std::array<int, kPaceDays> waitingAtEndOfDays(const std::vector<DateTime>& waitingSince,
                                              const std::vector<GradeChange>& log,
                                              const DateTime& now, GTimeZone* zone) {
  // How many waiting submissions were submitted, and how many gradings made, so many days ago
  // (the oldest submissions counted at the first day).
  std::array<int, kPaceDays> submitted{}, graded{};
  for (const DateTime& since : waitingSince)
    ++submitted[static_cast<std::size_t>(std::clamp(daysAgo(since, now, zone), 0, kPaceDays - 1))];
  for (const GradeChange& change : log) {
    const int ago = daysAgo(change.at, now, zone);
    if (change.grader && ago >= 0 && ago < kPaceDays) ++graded[static_cast<std::size_t>(ago)];
  }
  std::array<int, kPaceDays> waiting{};
  // At the end of the day `ago` days back: submitted that day or before, or graded after it.
  int submittedBy = 0, gradedAfter = 0;
  for (int ago = kPaceDays - 1; ago >= 0; --ago) submittedBy += submitted[ago];
  for (int ago = 0; ago < kPaceDays; ++ago) {
    waiting[static_cast<std::size_t>(kPaceDays - 1 - ago)] = submittedBy + gradedAfter;
    submittedBy -= submitted[static_cast<std::size_t>(ago)];
    gradedAfter += graded[static_cast<std::size_t>(ago)];
  }
  return waiting;
}

Pace paceOf(const std::vector<GradeChange>& log,
            const std::function<bool(const GradeChange&)>& counts, std::size_t waiting,
            const DateTime& now, GTimeZone* zone) {
  GTimeZone* own = zoneOrLocal(zone);
  GDateTime* utc = g_date_time_new_from_unix_utc(now.unixMicroseconds() / G_USEC_PER_SEC);
  GDateTime* today = g_date_time_to_timezone(utc, own);
  Pace pace;
  pace.waiting = waiting;
  for (const GradeChange& change : log) {
    if (!change.grader || !counts(change)) continue;
    const int ago = daysBefore(today, change.at, own);
    if (ago < 0 || ago >= kPaceDays) continue;
    ++pace.perDay[static_cast<std::size_t>(kPaceDays - 1 - ago)];
    if (ago < 7) ++pace.lastWeek;
  }
  // Monday to Friday among the last 7 days: 5.
  const int todayOfWeek = g_date_time_get_day_of_week(today);
  int workingDays = 0;
  for (int ago = 0; ago < 7; ++ago) workingDays += workingDay((todayOfWeek - ago + 6) % 7 + 1);
  pace.perWorkingDay = static_cast<double>(pace.lastWeek) / workingDays;
  if (waiting == 0) {
    pace.clearInDays = 0;
  } else if (pace.perWorkingDay > 0) {
    // Grading days needed, laid on the calendar from tomorrow, skipping weekends.
    int left = static_cast<int>(std::ceil(static_cast<double>(waiting) / pace.perWorkingDay));
    int days = 0;
    for (int day = todayOfWeek; left > 0;) {
      day = day % 7 + 1;
      ++days;
      if (workingDay(day)) --left;
    }
    pace.clearInDays = days;
  }
  g_date_time_unref(today);
  g_date_time_unref(utc);
  g_time_zone_unref(own);
  return pace;
}

std::string paceLine(const Pace& pace) {
  char average[32];
  std::snprintf(average, sizeof average, "%.1f", pace.perWorkingDay);
  // Translators: "graded 23 this week", then the average per working day.
  const std::string graded =
      formatted(_("%s, %s a day"), {counted(static_cast<unsigned long>(pace.lastWeek),
                                            "graded %lu this week", "graded %lu this week"),
                                    average});
  if (!pace.clearInDays) return formatted(_("%s; not clear at this pace"), {graded});
  if (*pace.clearInDays == 0) return formatted(_("%s; nothing waits"), {graded});
  return graded + "; " +
         counted(static_cast<unsigned long>(*pace.clearInDays), "clear in %lu day",
                 "clear in %lu days");
}

}  // namespace gradeloom
