/*
 * Converts between microseconds since 1970, ISO 8601 text and wording for the user. The stored
 * value is UTC; a time zone matters only when a text without one is parsed or a time is shown
 * locally.
 */
#include "app/platform/date_time.h"

#include <glib.h>

#include <cstdio>
#include <memory>

#include "app/platform/gobject_ptr.h"
#include "app/platform/translation.h"

namespace gradeloom {

DateTime DateTime::now() { return DateTime(g_get_real_time()); }

std::optional<DateTime> DateTime::parseIso8601(const std::string& text) {
  // Looked up once: finding the local zone reads /etc/localtime, and Canvas sends thousands of
  // times (all with a zone: the local one only serves texts without).
  static GTimeZone* const local = g_time_zone_new_local();
  GDateTimePtr parsed(g_date_time_new_from_iso8601(text.c_str(), local));
  if (!parsed) return std::nullopt;
  // Whole seconds and the fraction are read separately, as the Unix time alone would lose the
  // microseconds.
  std::int64_t us =
      g_date_time_to_unix(parsed.get()) * 1000000 + g_date_time_get_microsecond(parsed.get());
  return DateTime(us);
}

std::string DateTime::toIso8601() const {
  std::int64_t seconds = us_ / 1000000;
  std::int64_t micros = us_ % 1000000;
  // Division rounds towards zero, so times before 1970 leave a negative rest. For -1 the pair 0
  // and -1 becomes -1 and 999999, which prints as 1969-12-31T23:59:59.999999Z.
  if (micros < 0) {
    micros += 1000000;
    seconds -= 1;
  }
  GDateTimePtr utc(g_date_time_new_from_unix_utc(seconds));
  if (!utc) return {};
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02d.",
                g_date_time_get_year(utc.get()), g_date_time_get_month(utc.get()),
                g_date_time_get_day_of_month(utc.get()), g_date_time_get_hour(utc.get()),
                g_date_time_get_minute(utc.get()), g_date_time_get_second(utc.get()));
  std::string out = buffer;
  char fraction[16];
  // A rest of 5000 gives "005", while 5001 needs all six digits, "005001".
  if (micros % 1000 == 0) {
    std::snprintf(fraction, sizeof fraction, "%03d", static_cast<int>(micros / 1000));
  } else {
    std::snprintf(fraction, sizeof fraction, "%06d", static_cast<int>(micros));
  }
  return out + fraction + "Z";
}

std::string localText(const DateTime& time, const char* format) {
  GDateTimePtr local(g_date_time_new_from_unix_local(time.unixMicroseconds() / 1000000));
  if (!local) return {};
  GCharPtr text(g_date_time_format(local.get(), format));
  return text ? std::string(text.get()) : std::string();
}

// Units are cut, not rounded: 90 minutes give "1 hour" and 47 hours "1 day".
std::string elapsedWords(const DateTime& since, const DateTime& now) {
  constexpr std::int64_t kMinuteUs = 60LL * 1000000;
  constexpr std::int64_t kHourUs = 60 * kMinuteUs;
  constexpr std::int64_t kDayUs = 24 * kHourUs;
  const std::int64_t elapsed = now.unixMicroseconds() - since.unixMicroseconds();
  auto in = [elapsed](std::int64_t unit) { return static_cast<unsigned long>(elapsed / unit); };
  // Also catches negative differences, so the unsigned conversion in the lambda never sees one.
  if (elapsed < kMinuteUs) return _("less than a minute");
  if (elapsed < kHourUs) return counted(in(kMinuteUs), "%lu minute", "%lu minutes");
  if (elapsed < kDayUs) return counted(in(kHourUs), "%lu hour", "%lu hours");
  return counted(in(kDayUs), "%lu day", "%lu days");
}

}  // namespace gradeloom
