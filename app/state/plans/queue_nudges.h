// When to tell a staff member, through a desktop notification, that their own queue in a course
// holds work that has waited too long. Without GTK.
#pragma once

#include <cstddef>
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

// Whether to notify now: more items are overdue than when last looked at, and the course was not
// notified within the last day.
bool nudgeDue(std::size_t overdue, std::size_t overdueBefore,
              const std::optional<DateTime>& lastNudged, const DateTime& now);

}  // namespace gradeloom
