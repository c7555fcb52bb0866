/*
 * Counts gradings by day and works out from them an average per working day, a forecast of when
 * the waiting work is cleared, and a line of text saying so. Days are calendar days in a time
 * zone: the midnights are found once, and each time is then placed by comparing it with them. Days
 * are numbered backwards from today (0) while counting, but the arrays handed out run from the
 * oldest day to today.
 */
#include "app/state/plans/grading_pace.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/platform/translation.h"

namespace gradeloom {

namespace {

// The zone to count days in: `zone`, or the user's own. Owned by the caller.
GTimeZone* zoneOrLocal(GTimeZone* zone) {
  // Both branches give a reference of the caller's own, so it is released the same way wherever
  // the zone came from.
  return zone ? g_time_zone_ref(zone) : g_time_zone_new_local();
}

bool workingDay(int dayOfWeek) { return dayOfWeek >= 1 && dayOfWeek <= 5; }  // Monday is 1

std::int64_t unixMicroseconds(GDateTime* time) {
  return g_date_time_to_unix(time) * G_USEC_PER_SEC + g_date_time_get_microsecond(time);
}

}  // namespace

// Fills `starts_` newest first: tomorrow's midnight at index 0, today's at 1, the oldest day's
// last. daysAgo relies on this falling order.
FortnightDays::FortnightDays(const DateTime& now, GTimeZone* zone) {
  GTimeZone* own = zoneOrLocal(zone);
  GDateTime* utc = g_date_time_new_from_unix_utc(now.unixMicroseconds() / G_USEC_PER_SEC);
  GDateTime* local = g_date_time_to_timezone(utc, own);
  todayOfWeek_ = g_date_time_get_day_of_week(local);
  const int year = g_date_time_get_year(local), month = g_date_time_get_month(local),
            day = g_date_time_get_day_of_month(local);
  // Each midnight as the zone has it (a day of a clock change is not 24 hours long).
  for (int ago = -1; ago < kPaceDays; ++ago) {
    GDateTime* midnight = g_date_time_new(own, year, month, day, 0, 0, 0);
    GDateTime* shifted = g_date_time_add_days(midnight, -ago);
    starts_[static_cast<std::size_t>(ago + 1)] = unixMicroseconds(shifted);
    g_date_time_unref(shifted);
    g_date_time_unref(midnight);
  }
  g_date_time_unref(local);
  g_date_time_unref(utc);
  g_time_zone_unref(own);
}

// Gives -1 for tomorrow or later, 0 for today, and kPaceDays for a time before the oldest
// midnight, so the result needs a range check before it serves as an index.
int FortnightDays::daysAgo(const DateTime& time) const {
  const std::int64_t at = time.unixMicroseconds();
  if (at >= starts_.front()) return -1;
  // The latest midnight at or before `at`, counted from tomorrow's.
  const auto after = std::find_if(starts_.begin(), starts_.end(),
                                  [at](std::int64_t start) { return start <= at; });
  return static_cast<int>(after - starts_.begin()) - 1;
}

// Compares dates, not elapsed hours: 23:59 yesterday is 1 day before 00:01 today. A date after
// `now` gives a negative number, and there is no upper limit.
int daysAgo(const DateTime& time, const DateTime& now, GTimeZone* zone) {
  GTimeZone* own = zoneOrLocal(zone);
  auto localDate = [own](const DateTime& t) {
    GDateTime* utc = g_date_time_new_from_unix_utc(t.unixMicroseconds() / G_USEC_PER_SEC);
    GDateTime* local = g_date_time_to_timezone(utc, own);
    GDate date;
    g_date_clear(&date, 1);
    g_date_set_dmy(&date, static_cast<GDateDay>(g_date_time_get_day_of_month(local)),
                   static_cast<GDateMonth>(g_date_time_get_month(local)),
                   static_cast<GDateYear>(g_date_time_get_year(local)));
    g_date_time_unref(local);
    g_date_time_unref(utc);
    return date;
  };
  const GDate from = localDate(time), to = localDate(now);
  g_time_zone_unref(own);
  return g_date_days_between(&from, &to);
}

// Works back from what waits now. With one submission waiting since 2 days ago and another graded
// yesterday, today and yesterday end with 1, and the day before them with 1 + 1 = 2.
std::array<int, kPaceDays> waitingAtEndOfDays(const std::vector<DateTime>& waitingSince,
                                              const std::vector<GradeChange>& log,
                                              const FortnightDays& days) {
  // How many waiting submissions were submitted, and how many gradings made, so many days ago
  // (the oldest submissions counted at the first day).
  std::array<int, kPaceDays> submitted{}, graded{};
  // A time after today counts as today, so the newest total is the whole of `waitingSince`.
  for (const DateTime& since : waitingSince)
    ++submitted[static_cast<std::size_t>(std::clamp(days.daysAgo(since), 0, kPaceDays - 1))];
  for (const GradeChange& change : log) {
    const int ago = days.daysAgo(change.at);
    if (change.grader && ago >= 0 && ago < kPaceDays) ++graded[static_cast<std::size_t>(ago)];
  }
  std::array<int, kPaceDays> waiting{};
  // At the end of the day `ago` days back: submitted that day or before, or graded after it.
  int submittedBy = 0, gradedAfter = 0;
  for (int ago = kPaceDays - 1; ago >= 0; --ago) submittedBy += submitted[ago];
  for (int ago = 0; ago < kPaceDays; ++ago) {
    waiting[static_cast<std::size_t>(kPaceDays - 1 - ago)] = submittedBy + gradedAfter;
    // Both sums step back only after the day is stored: work submitted on a day still waits at its
    // end, work graded that day does not.
    submittedBy -= submitted[static_cast<std::size_t>(ago)];
    gradedAfter += graded[static_cast<std::size_t>(ago)];
  }
  return waiting;
}

std::array<int, kPaceDays> waitingAtEndOfDays(const std::vector<DateTime>& waitingSince,
                                              const std::vector<GradeChange>& log,
                                              const DateTime& now, GTimeZone* zone) {
  return waitingAtEndOfDays(waitingSince, log, FortnightDays(now, zone));
}

// On a Friday with 23 graded in the last 7 days and 10 waiting, the average is 4.6, so 3 working
// days are needed, and the weekend makes that 5 calendar days.
Pace paceOfDays(const std::array<int, kPaceDays>& perDay, std::size_t waiting, int todayOfWeek) {
  Pace pace;
  pace.perDay = perDay;
  pace.waiting = waiting;
  for (int ago = 0; ago < 7; ++ago) pace.lastWeek += perDay[kPaceDays - 1 - ago];
  // Monday to Friday among the last 7 days: 5.
  int workingDays = 0;
  // Adding 6 keeps the remainder from going negative: on a Monday (1), 6 days ago gives (1 - 6 +
  // 6) % 7 + 1 = 2, Tuesday.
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
  return pace;
}

// Today lands in the last slot; days outside the fortnight, -1 included, are dropped.
void countDay(std::array<int, kPaceDays>& perDay, int ago) {
  if (ago >= 0 && ago < kPaceDays) ++perDay[static_cast<std::size_t>(kPaceDays - 1 - ago)];
}

Pace paceOf(const std::vector<GradeChange>& log,
            const std::function<bool(const GradeChange&)>& counts, std::size_t waiting,
            const DateTime& now, GTimeZone* zone) {
  const FortnightDays days(now, zone);
  std::array<int, kPaceDays> perDay{};
  for (const GradeChange& change : log)
    if (change.grader && counts(change)) countDay(perDay, days.daysAgo(change.at));
  return paceOfDays(perDay, waiting, days.todayOfWeek());
}

std::string oneDecimal(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", value);
  return text;
}

std::string paceLine(const Pace& pace) {
  const std::string average = oneDecimal(pace.perWorkingDay);
  // Translators: "graded 23 this week", then the average per working day.
  const std::string graded =
      formatted(_("%s, %s a day"), {counted(static_cast<unsigned long>(pace.lastWeek),
                                            "graded %lu this week", "graded %lu this week"),
                                    average});
  // Unset when work waits but the last 7 days hold no grading; tested first because the lines
  // below read the value.
  if (!pace.clearInDays) return formatted(_("%s; not clear at this pace"), {graded});
  if (*pace.clearInDays == 0) return formatted(_("%s; nothing waits"), {graded});
  return graded + "; " +
         counted(static_cast<unsigned long>(*pace.clearInDays), "clear in %lu day",
                 "clear in %lu days");
}

}  // namespace gradeloom
