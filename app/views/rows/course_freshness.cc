/*
 * Words the state of the course shown and the time it was loaded; freshnessText uses
 * shortLocalTime where it gives a clock time, and elapsed words while a refresh runs.
 */
#include "app/views/rows/course_freshness.h"

#include "app/platform/translation.h"

namespace gradeloom {

std::string shortLocalTime(const DateTime& time, const DateTime& now) {
  // The local dates are compared as text, so 23:50 seen at 00:10 already gets its date although
  // only 20 minutes have passed.
  const bool today = localText(time, "%F") == localText(now, "%F");
  return localText(time, today ? "%H:%M" : "%F %H:%M");
}

std::string freshnessText(const Freshness& freshness, const DateTime& now) {
  // Without a load time there is nothing to date, whatever the refresh state.
  if (!freshness.loadedAt) return {};
  const DateTime& loaded = *freshness.loadedAt;
  switch (freshness.refresh) {
    case Freshness::Refresh::done:
      return {};
    case Freshness::Refresh::running:
      return formatted(_("Updated %s ago; refreshing…"), {elapsedWords(loaded, now)});
    case Freshness::Refresh::offline:
      return formatted(_("Offline: showing the course as of %s"), {shortLocalTime(loaded, now)});
    case Freshness::Refresh::failed:
      // Translators: why the course was not refreshed, then the time of the copy shown.
      return formatted(_("Not refreshed (%s): showing the course as of %s"),
                       {freshness.reason, shortLocalTime(loaded, now)});
  }
  return {};
}

}  // namespace gradeloom
