/*
 * Decides when overdue work in a grader's queue warrants a notification, and converts the settings
 * and per-course records behind that decision to and from text. Text that does not parse gives
 * defaults or no records, while a single bad field or record is passed over.
 */
#include "app/state/plans/queue_nudges.h"

namespace gradeloom {

NudgeSettings NudgeSettings::fromText(const std::string& text) {
  NudgeSettings settings;
  try {
    const Json json = Json::parse(text);
    if (json.is_object()) {
      if (json.contains("enabled") && json["enabled"].is_boolean())
        settings.enabled = json["enabled"].get<bool>();
      if (json.contains("afterDays") && json["afterDays"].is_number_integer()) {
        const auto days = json["afterDays"].get<long long>();
        // Compared as long long before narrowing, so a huge number cannot wrap into the range; 0
        // or 61 leaves the default of 7.
        if (days >= 1 && days <= kMaxDays) settings.afterDays = static_cast<int>(days);
      }
    }
  } catch (const std::exception&) {
    // Unreadable: the defaults.
  }
  return settings;
}

std::string NudgeSettings::toText() const {
  return Json{{"enabled", enabled}, {"afterDays", afterDays}}.dump();
}

std::size_t overdueCount(const CourseInfo& course, const UserId& graderId,
                         const NudgeSettings& settings, const DateTime& now) {
  // With 7 days the limit lies 604800000000 microseconds before now, and work exactly that old
  // does not count yet.
  const std::int64_t limitUs =
      now.unixMicroseconds() - static_cast<std::int64_t>(settings.afterDays) * 86400000000LL;
  std::size_t count = 0;
  for (const Submission& submission : course.ungraded(graderId))
    if (submission.submittedAt.unixMicroseconds() < limitUs) ++count;
  return count;
}

bool nudgeDue(std::size_t overdue, std::size_t overdueBefore,
              const std::optional<DateTime>& lastNudged, const DateTime& now) {
  // An unchanged count is not due however much time has passed: 3 after 3 is refused, 4 after 3
  // goes on to the time check.
  if (overdue <= overdueBefore) return false;
  return !lastNudged || now.unixMicroseconds() - lastNudged->unixMicroseconds() >= kNudgeEveryUs;
}

std::map<CourseId, NudgeRecord> nudgeRecordsFromText(const std::string& text) {
  std::map<CourseId, NudgeRecord> records;
  try {
    const Json json = Json::parse(text);
    if (!json.is_object()) return records;
    for (const auto& [course, record] : json.items()) {
      // Types are tested first because a throw here would end the loop and lose the records after
      // this one.
      if (!record.is_object() || !record.contains("at") || !record["at"].is_string() ||
          !record.contains("told") || !record["told"].is_number_unsigned())
        continue;
      const std::optional<DateTime> at = DateTime::parseIso8601(record["at"].get<std::string>());
      if (at) records[CourseId(course)] = {*at, record["told"].get<std::size_t>()};
    }
  } catch (const std::exception&) {
    // Unreadable: nothing is known of earlier notifications.
  }
  return records;
}

std::string nudgeRecordsToText(const std::map<CourseId, NudgeRecord>& records) {
  Json json = Json::object();
  for (const auto& [course, record] : records)
    json[course.text()] = Json{{"at", record.at.toIso8601()}, {"told", record.told}};
  return json.dump();
}

}  // namespace gradeloom
