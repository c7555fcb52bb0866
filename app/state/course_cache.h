// The last load of a course kept on this computer, so that the course opens at once, and without
// a network, with what Canvas said then. One file per course in the cache folder:
//
// {"format":1,"courseId":"118","loadedAt":<µs>,"self":<user>|null,"roster":{"students":[..],"staff":[..],
//  "groups":[..],"assignmentGroups":[..]},"config":{..},"configUpdatedAt":<µs>|null,
//  "ungraded":[..]}
//
// Records are arrays in a fixed order (no member names), which keeps the file small and quick
// to read. A file of another format, or one that does not read, is no cache: it is removed and
// the course loads from Canvas.
#pragma once

#include <string>

#include "app/platform/date_time.h"
#include "app/platform/json.h"
#include "app/state/course_info.h"

namespace gradeloom {

inline constexpr int kCourseCacheFormat = 1;

// "course-<id>.json", the id escaped as pending files escape it.
std::string courseCacheFileName(const std::string& courseId);

// The students, staff, groups with their members, and assignment groups of `course`, as the
// file's "roster" member.
std::string rosterCacheText(const CourseInfo& course);

// The whole file: the roster text kept from the latest load, with the course's arrangement and
// waiting submissions as they are now, and the signed-in user (who claims, without a network).
std::string courseCacheText(const std::string& courseId, DateTime loadedAt,
                            const std::optional<User>& self, const std::string& rosterText,
                            const CourseInfo& course);

struct KeptLoad {
  DateTime loadedAt;
  std::optional<User> self;
};
// Fills an empty `course` from a file's text; returns when its contents were loaded from Canvas
// and who was signed in. FormatError when the text is not a cache of this format for this
// course; `course` is then left as it was.
KeptLoad fillFromCache(CourseInfo& course, const std::string& courseId, const std::string& text);

}  // namespace gradeloom
