// Each course's last load kept on this computer: written after loads and refreshes, read when a
// course opens, removed at Sign Out.
#include <glib/gstdio.h>

#include <cstdio>

#include "app/platform/errors.h"
#include "app/platform/files.h"
#include "app/platform/platform_services.h"
#include "app/state/course_cache.h"
#include "app/state/pending_file.h"
#include "app/state/server_info.h"

namespace gradeloom {

namespace {

Task<std::string> keptCoursePath(CourseId courseId) {
  co_return (co_await paths().cacheDirectory()) + "/" + courseCacheFileName(courseId);
}

}  // namespace

std::optional<DateTime> ServerInfoNotifier::loadedAt(const CourseId& courseId) const {
  auto found = kept_.find(courseId);
  if (found == kept_.end()) return std::nullopt;
  return found->second.loadedAt;
}

Task<std::optional<DateTime>> ServerInfoNotifier::openKeptCourse(CourseId courseId) {
  if (auto known = loadedAt(courseId)) co_return known;
  Lifetime::Token alive = lifetime_.token();
  std::optional<std::string> text;
  std::string path;
  try {
    path = co_await keptCoursePath(courseId);
    text = co_await readFile(path);
  } catch (const StorageError& e) {
    std::fprintf(stderr, "%s\n", e.what());
  }
  if (!alive || !text) co_return std::nullopt;
  CourseInfo* info = courseInfo(courseId);
  // Loaded meanwhile: that load is newer than any copy.
  if (!info || kept_.contains(courseId)) co_return loadedAt(courseId);
  CourseSync& sync = syncOf(courseId);
  // A copy of the arrangement read in this run (pending changes restored at the start are sent
  // at once) is newer than the kept one.
  std::optional<std::pair<ConfigFile, std::optional<DateTime>>> read;
  if (sync.everRead) read.emplace(info->configFile, info->updatedAt);
  KeptLoad kept;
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
  kept_[courseId] = KeptCourse{kept.loadedAt, {}};
  notifyListeners();
  co_return kept.loadedAt;
}

void ServerInfoNotifier::keepCourse(const CourseId& courseId) {
  CourseInfo* info = courseInfo(courseId);
  auto found = kept_.find(courseId);
  if (!info || found == kept_.end()) return;
  if (found->second.rosterBytes.empty()) found->second.rosterBytes = rosterCacheBytes(*info);
  spawn(writeKeptCourse(courseId, courseCacheBytes(courseId, found->second.loadedAt, currentUser,
                                                   found->second.rosterBytes, *info)));
}

Task<void> ServerInfoNotifier::writeKeptCourse(CourseId courseId, std::string text) {
  const Running running(*this);
  const std::uint64_t account = accountGeneration_;
  try {
    co_await writeAccountFile(co_await keptCoursePath(courseId), std::move(text), account);
  } catch (const StorageError& e) {
    // The course still loads from Canvas the next time.
    std::fprintf(stderr, "Cannot keep course %s on this computer: %s\n", courseId.text().c_str(),
                 e.what());
  }
}

Task<void> ServerInfoNotifier::writeAccountFile(std::string path, std::string text,
                                                std::uint64_t account) {
  if (account != accountGeneration_) co_return;
  co_await writeFileAtomically(path, std::move(text));
  // Signed out while it was written: what it wrote belongs to nobody now.
  if (account != accountGeneration_) g_unlink(path.c_str());
}

namespace {

// Removes every file of the folder whose name has the prefix and the suffix.
void removeFiles(const std::string& folder, const std::string& prefix, const std::string& suffix) {
  GDir* dir = g_dir_open(folder.c_str(), 0, nullptr);
  if (!dir) return;
  while (const char* name = g_dir_read_name(dir)) {
    const std::string file = name;
    if (file.size() >= prefix.size() + suffix.size() && file.rfind(prefix, 0) == 0 &&
        file.compare(file.size() - suffix.size(), suffix.size(), suffix) == 0)
      g_unlink((folder + "/" + file).c_str());
  }
  g_dir_close(dir);
}

}  // namespace

Task<void> ServerInfoNotifier::forgetKeptFiles() {
  // Writes already under way remove what they wrote; no new one starts for the old account.
  ++accountGeneration_;
  kept_.clear();
  for (auto& [id, sync] : syncs_) {
    sync.pending = PendingChanges{};
    sync.pendingKept.clear();
    sync.stopTimers();
  }
  try {
    const std::string data = co_await _localPath();
    const std::string cache = co_await paths().cacheDirectory();
    // Every course's, listed or not.
    removeFiles(data, "pending-", ".json");
    removeFiles(cache, "course-", ".kept");
  } catch (const StorageError& e) {
    std::fprintf(stderr, "%s\n", e.what());
  }
}

}  // namespace gradeloom
