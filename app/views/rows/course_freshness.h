// What the course page says of how fresh the course it shows is, while it shows a kept copy and
// loads the course from Canvas behind it.
#pragma once

#include <optional>
#include <string>

#include "app/platform/date_time.h"

namespace gradeloom {

struct Freshness {
  enum class Refresh { done, running, offline, failed };
  // When what is shown was loaded from Canvas.
  std::optional<DateTime> loadedAt;
  Refresh refresh = Refresh::done;
  // failed: why, in plain words.
  std::string reason;
};

// "Updated 3 minutes ago; refreshing…", "Offline: showing the course as of 14:05", "Not
// refreshed (<reason>): showing the course as of 14:05" (a date before the time when it was not
// today), or nothing once the course is as Canvas has it.
std::string freshnessText(const Freshness& freshness, const DateTime& now);

// The local time of day "14:05" when `time` is on the same local day as `now`, else
// "2026-12-14 14:05".
std::string shortLocalTime(const DateTime& time, const DateTime& now);

}  // namespace gradeloom
