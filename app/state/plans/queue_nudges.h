// When to tell a staff member, through a desktop notification, that their own queue in a course
// holds work that has waited too long. Without GTK.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>

#include "app/platform/date_time.h"
#include "app/platform/json.h"
#include "app/state/course/course_info.h"

namespace gradeloom {

struct NudgeSettings {
  static constexpr int kDefaultDays = 7;
  static constexpr int kMaxDays = 60;
  bool enabled = true;
  // Items waiting longer than this many days count.
  int afterDays = kDefaultDays;

  // Stored as {"enabled":true,"afterDays":7}; what is missing or out of range keeps its default.
  static NudgeSettings fromText(const std::string& text);
  std::string toText() const;
  bool operator==(const NudgeSettings&) const = default;
};

// At most one notification a course in this long.
inline constexpr std::int64_t kNudgeEveryUs = 24LL * 3600 * 1000000;

// How many of `graderId`'s waiting submissions have waited longer than the settings allow.
std::size_t overdueCount(const CourseInfo& course, const UserId& graderId,
                         const NudgeSettings& settings, const DateTime& now);

// Whether to notify now: more items are overdue than the course's last notification told of
// (or than have been overdue since, when fewer), and the course was not notified within the
// last day.
bool nudgeDue(std::size_t overdue, std::size_t overdueBefore,
              const std::optional<DateTime>& lastNudged, const DateTime& now);

// A course's last notification: when, and how many overdue items it told of.
struct NudgeRecord {
  DateTime at;
  std::size_t told = 0;
  bool operator==(const NudgeRecord&) const = default;
};

// Kept in the account's folder as {"118":{"at":"2026-12-20T10:00:00.000Z","told":3}}; a course
// whose record cannot be read is left out (it may be told again).
std::map<CourseId, NudgeRecord> nudgeRecordsFromText(const std::string& text);
std::string nudgeRecordsToText(const std::map<CourseId, NudgeRecord>& records);

}  // namespace gradeloom
