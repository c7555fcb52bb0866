// An absolute point in time with microsecond resolution.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace gradeloom {

class DateTime {
 public:
  DateTime() = default;
  static DateTime fromUnixMicroseconds(std::int64_t us) { return DateTime(us); }
  static DateTime now();

  // Parses an ISO 8601 date-time such as 2024-03-01T17:05:00Z. A text without a zone is taken
  // as local time. Returns nothing when the text does not parse.
  static std::optional<DateTime> parseIso8601(const std::string& text);

  std::int64_t unixMicroseconds() const { return us_; }

  // 2024-03-01T17:05:00.000Z: UTC, milliseconds, and microseconds only when not zero.
  std::string toIso8601() const;

  auto operator<=>(const DateTime&) const = default;

 private:
  explicit DateTime(std::int64_t us) : us_(us) {}
  std::int64_t us_ = 0;
};

// `time` in the user's own zone, formatted as g_date_time_format does ("%Y-%m-%d %H:%M"); empty
// when it cannot be.
std::string localText(const DateTime& time, const char* format);

// How long from `since` to `now`, in the largest whole unit: "3 days", "1 hour", "12 minutes",
// "less than a minute" (also for a time in the future).
std::string elapsedWords(const DateTime& since, const DateTime& now);

}  // namespace gradeloom
