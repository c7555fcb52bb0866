#include "app/views/rows/course_freshness.h"

#include <glib.h>

namespace gradeloom {

namespace {

struct LocalTime {
  GDateTime* time;
  explicit LocalTime(const DateTime& at)
      : time(g_date_time_new_from_unix_local(at.unixMicroseconds() / 1000000)) {}
  ~LocalTime() {
    if (time) g_date_time_unref(time);
  }
  LocalTime(const LocalTime&) = delete;
  LocalTime& operator=(const LocalTime&) = delete;
  std::string format(const char* pattern) const {
    if (!time) return {};
    gchar* text = g_date_time_format(time, pattern);
    std::string out = text ? text : "";
    g_free(text);
    return out;
  }
};

}  // namespace

std::string shortLocalTime(const DateTime& time, const DateTime& now) {
  LocalTime local(time);
  const bool today = local.format("%F") == LocalTime(now).format("%F");
  return local.format(today ? "%H:%M" : "%F %H:%M");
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
