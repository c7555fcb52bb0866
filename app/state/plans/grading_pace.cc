#include "app/state/plans/grading_pace.h"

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

bool workingDay(int dayOfWeek) { return dayOfWeek >= 1 && dayOfWeek <= 5; }  // Monday is 1

}  // namespace

Pace paceOf(const std::vector<GradeChange>& log,
            const std::function<bool(const GradeChange&)>& counts, std::size_t waiting,
            const DateTime& now, GTimeZone* zone) {
  GTimeZone* own = zone ? g_time_zone_ref(zone) : g_time_zone_new_local();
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
