// Each course's last load kept on this computer: written after loads and refreshes, read when a
// course opens.
#include <glib/gstdio.h>

#include <cstdio>

#include "app/platform/errors.h"
#include "app/platform/files.h"
#include "app/platform/platform_services.h"
#include "app/state/course/course_cache.h"
#include "app/state/server_info.h"
#include "app/state/sync/pending_file.h"

namespace gradeloom {

Task<std::string> ServerInfoNotifier::cachedCoursePath(CourseId courseId) {
  co_return accountPathIn(co_await paths().cacheDirectory()) + "/" + courseCacheFileName(courseId);
}

std::optional<DateTime> ServerInfoNotifier::loadedAt(const CourseId& courseId) const {
  auto found = cached_.find(courseId);
  if (found == cached_.end()) return std::nullopt;
  return found->second.loadedAt;
}

Task<std::optional<DateTime>> ServerInfoNotifier::openCachedCourse(CourseId courseId) {
  if (auto known = loadedAt(courseId)) co_return known;
  Lifetime::Token alive = lifetime_.token();
  std::optional<std::string> text;
  std::string path;
  try {
    path = co_await cachedCoursePath(courseId);
    text = co_await readFile(path);
  } catch (const StorageError& e) {
    std::fprintf(stderr, "%s\n", e.what());
  }
  if (!alive || !text) co_return std::nullopt;
  CourseInfo* info = courseInfo(courseId);
  // Loaded meanwhile: that load is newer than any copy.
  if (!info || cached_.contains(courseId)) co_return loadedAt(courseId);
  CourseSync& sync = syncOf(courseId);
  // A copy of the arrangement read in this run (pending changes restored at the start are sent
  // at once) is newer than the kept one.
  std::optional<std::pair<ConfigFile, std::optional<DateTime>>> read;
  if (sync.everRead) read.emplace(info->configFile, info->updatedAt);
  CachedLoad kept;
  try {
    kept = fillFromCache(*info, courseId, *text);
  } catch (const std::exception& e) {
    // Written by another version, or damaged: it is only a copy, and the course loads anyway.
    std::fprintf(stderr, "The kept copy of course %s is not used (%s); it is removed.\n",
                 courseId.text().c_str(), e.what());
    g_unlink(path.c_str());
    co_return std::nullopt;
  }
  // Filed again only when what the copy said of the arrangement was changed.
  if (read) {
    info->configFile = std::move(read->first);
    info->updatedAt = read->second;
    info->fileUngradedAgain();
  } else if (!sync.pending.changes().empty()) {
    for (const ConfigChange& change : sync.pending.changes()) applyChange(info->configFile, change);
    info->fileUngradedAgain();
  }
  // The copy is this account's (Sign Out removes it): without a network, claims name that user.
  if (!currentUser) currentUser = kept.self;
  cached_[courseId] = CachedCourse{kept.loadedAt, std::nullopt};
  notifyListeners();
  co_return kept.loadedAt;
}

void ServerInfoNotifier::cacheCourse(const CourseId& courseId) {
  CourseInfo* info = courseInfo(courseId);
  auto found = cached_.find(courseId);
  if (!info || found == cached_.end()) return;
  const std::optional<RosterKeys>& roster = found->second.roster;
  spawn(writeCachedCourse(
      courseId, courseCacheBytes(courseId, found->second.loadedAt, currentUser,
                                 rosterCacheBytes(*info, roster ? &*roster : nullptr), *info)));
}

Task<void> ServerInfoNotifier::writeCachedCourse(CourseId courseId, std::string text) {
  const Running running(*this);
  const std::uint64_t account = accountGeneration_;
  try {
    co_await writeAccountFile(co_await cachedCoursePath(courseId), std::move(text), account);
  } catch (const StorageError& e) {
    // The course still loads from Canvas the next time.
    std::fprintf(stderr, "Cannot keep course %s on this computer: %s\n", courseId.text().c_str(),
                 e.what());
  }
}

}  // namespace gradeloom
