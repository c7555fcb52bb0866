#include "app/views/rows/course_freshness.h"

namespace gradeloom {

std::string shortLocalTime(const DateTime& time, const DateTime& now) {
  const bool today = localText(time, "%F") == localText(now, "%F");
  return localText(time, today ? "%H:%M" : "%F %H:%M");
}

std::string freshnessText(const Freshness& freshness, const DateTime& now) {
  if (!freshness.loadedAt) return {};
  const DateTime& loaded = *freshness.loadedAt;
  switch (freshness.refresh) {
    case Freshness::Refresh::done:
      return {};
    case Freshness::Refresh::running:
      return "Updated " + elapsedWords(loaded, now) + " ago; refreshing…";
    case Freshness::Refresh::offline:
      return "Offline: showing the course as of " + shortLocalTime(loaded, now);
    case Freshness::Refresh::failed:
      return "Not refreshed (" + freshness.reason + "): showing the course as of " +
             shortLocalTime(loaded, now);
  }
  return {};
}

}  // namespace gradeloom
