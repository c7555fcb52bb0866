// The last load of a course kept on this computer, so that the course opens at once, and without
// a network, with what Canvas said then. One file per course in the cache folder, in a compact
// binary form that reads in a small part of the time the load took:
//
//   "GRADELOOM KEPT COURSE\n", u32 format, text course id, i64 loaded at (µs), user or none (who
//   was signed in), roster (students, staff, groups with members, assignment groups, sections
//   with members), the
//   arrangement as its JSON text, its modification time or none, the waiting submissions in
//   the order Canvas listed them.
//
// Numbers are little-endian; a text is a u32 byte count and the bytes; "or none" is a byte 0/1
// before the value. A file of another format, or one that does not read to its end exactly, is
// no cache: it is removed and the course loads from Canvas.
#pragma once

#include <optional>
#include <string>

#include "app/platform/date_time.h"
#include "app/state/canvas_api/user.h"
#include "app/state/course/course_info.h"

namespace gradeloom {

inline constexpr unsigned kCourseCacheFormat = 4;

// "course-<id>.kept", the id as textForFileName gives it.
std::string courseCacheFileName(const CourseId& courseId);

// Which entries of the course's maps one load found, in its order (the maps keep every entry
// ever filed).
struct RosterKeys {
  std::vector<UserId> students;
  std::vector<UserId> staff;
  std::vector<GroupId> groups;
  std::vector<std::string> assignmentGroups;  // by name
  std::vector<SectionId> sections;
};

// The students, staff, groups with their members, assignment groups, and sections with their
// members of `course`; with
// `only`, those it names, in its order.
std::string rosterCacheBytes(const CourseInfo& course, const RosterKeys* only = nullptr);

// The whole file: the roster kept from the latest load, with the course's arrangement and
// waiting submissions as they are now, and the signed-in user (who claims, without a network).
std::string courseCacheBytes(const CourseId& courseId, DateTime loadedAt,
                             const std::optional<User>& self, const std::string& rosterBytes,
                             const CourseInfo& course);

struct CachedLoad {
  DateTime loadedAt;
  std::optional<User> self;
};
// Fills an empty `course` from a file's bytes; returns when its contents were loaded from
// Canvas and who was signed in. FormatError when the bytes are not a cache of this format for
// this course; `course` is then left as it was.
CachedLoad fillFromCache(CourseInfo& course, const CourseId& courseId, const std::string& bytes);

}  // namespace gradeloom
