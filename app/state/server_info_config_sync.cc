// Local changes of the grading configuration by the course's id (each course's syncer records
// and sends them), and the pending changes kept on this computer for the next run.
#include <glib.h>

#include <algorithm>
#include <cstdio>

#include "app/platform/errors.h"
#include "app/platform/files.h"
#include "app/platform/locked_file.h"
#include "app/state/server_info.h"
#include "app/state/sync/pending_file.h"

namespace gradeloom {

void ServerInfoNotifier::setGrading(const AssignmentId& assignmentId, const CourseId& courseId,
                                    AssignmentGrading entry) {
  syncerOf(courseId).record(assignmentId.text(), std::move(entry));
  notifyListeners();
}

void ServerInfoNotifier::setStudentGrading(const CourseId& courseId, StudentGrading entry,
                                           const UserId& studentId) {
  syncerOf(courseId).record(studentId.text(), std::move(entry));
  notifyListeners();
}

void ServerInfoNotifier::setGroupGrading(const CourseId& courseId, GroupGrading entry,
                                         const GroupId& groupId) {
  syncerOf(courseId).record(groupId.text(), std::move(entry));
  notifyListeners();
}

std::vector<ServerInfoNotifier::BatchChange> ServerInfoNotifier::applyBatch(
    const CourseId& courseId, const std::vector<ConfigEntry>& changes) {
  if (!courseInfo(courseId)) return {};
  return syncerOf(courseId).applyBatch(changes);
}

std::size_t ServerInfoNotifier::undoBatch(const CourseId& courseId,
                                          const std::vector<BatchChange>& batch) {
  if (!courseInfo(courseId)) return 0;
  return syncerOf(courseId).undoBatch(batch);
}

SyncStatus ServerInfoNotifier::syncStatus(const CourseId& courseId) const {
  auto found = syncers_.find(courseId);
  return found == syncers_.end() ? SyncStatus{} : found->second->sync().status();
}

void ServerInfoNotifier::restoreDeletedFile(const CourseId& courseId) {
  if (!courseInfo(courseId) || !syncers_.contains(courseId)) return;
  syncerOf(courseId).restoreDeletedFile();
}

const std::vector<SyncNotice>& ServerInfoNotifier::notices(const CourseId& courseId) const {
  static const std::vector<SyncNotice> none;
  auto found = syncers_.find(courseId);
  return found == syncers_.end() ? none : found->second->sync().notices;
}

void ServerInfoNotifier::keepPending(const CourseId& courseId) {
  // Until the last run's changes are read, writing would replace them: they are written once
  // merged with this run's.
  if (!pendingRestored_) return;
  CourseSync& sync = syncOf(courseId);
  std::string text = compactJson(pendingChangesToJson(sync.pending));
  if (text == sync.pendingWritten) return;
  sync.pendingWritten = text;
  spawn(writePending(courseId));
}

Task<void> ServerInfoNotifier::writePending(CourseId courseId) {
  const Running running(*this);
  const std::uint64_t account = accountGeneration_;
  std::optional<std::string> failure;
  try {
    const std::string folder = accountPathIn(co_await _localPath());
    // Signed out, or another account entered, meanwhile: nothing is written for this one.
    if (account != accountGeneration_) co_return;
    const CourseSync& sync = syncOf(courseId);
    // What this copy holds now, in place of what it wrote before; what another running copy
    // of the program wrote for this account stays.
    updateFileLocked(folder + "/" + pendingFileName(courseId), folder + "/pending.lock",
                     [&](const std::optional<std::string>& current) {
                       return mergedPendingText(current, sync.pending, writer_,
                                                sync.adoptedPending);
                     });
  } catch (const StorageError& e) {
    // The changes are still in memory and sent while the program runs; the course says that
    // they are not kept, and they are written again shortly.
    std::fprintf(stderr, "Cannot keep the pending changes of course %s: %s\n",
                 courseId.text().c_str(), e.what());
    failure = e.what();
  }
  if (account != accountGeneration_) co_return;
  CourseSync& sync = syncOf(courseId);
  const bool told = sync.keepFailure != failure;
  sync.keepFailure = failure;
  if (failure) {
    sync.pendingWritten.clear();
    sync.keepRetryTimer.disconnect();
    if (!retired_)
      sync.keepRetryTimer =
          scheduler_->once(kKeepRetryMs, [this, courseId] { keepPending(courseId); });
  }
  if (told) notifyListeners();
}

bool ServerInfoNotifier::keepsPendingChanges() const {
  for (const auto& [id, syncer] : syncers_)
    if (syncer->sync().keepFailure && !syncer->sync().pending.empty()) return false;
  return true;
}

namespace {

// Two copies of the program may each have kept a change of one entry: the one written last
// (later in the file) is the newer decision.
std::vector<ConfigChange> latestOfEachKey(std::vector<ConfigChange> changes) {
  std::vector<ConfigChange> latest;
  for (auto change = changes.rbegin(); change != changes.rend(); ++change) {
    const bool newer = std::any_of(latest.begin(), latest.end(), [&](const ConfigChange& c) {
      return c.key == change->key && c.entry.index() == change->entry.index();
    });
    if (!newer) latest.push_back(std::move(*change));
  }
  std::reverse(latest.begin(), latest.end());
  return latest;
}

// Sets the flag however the scope ends.
struct SetWhenDone {
  bool& flag;
  ~SetWhenDone() { flag = true; }
};

}  // namespace

Task<void> ServerInfoNotifier::restorePending() {
  const Running running(*this);
  Lifetime::Token alive = lifetime_.token();
  // A failure to read leaves nothing to merge with: changes are kept from then on.
  const SetWhenDone restored{pendingRestored_};
  const std::string folder = accountPathIn(co_await _localPath());
  std::vector<CourseId> ids;
  for (const auto& [id, info] : courseInfos) ids.push_back(id);
  // Courses changed meanwhile are read too, whether listed or not.
  for (const auto& [id, syncer] : syncers_)
    if (!courseInfos.contains(id)) ids.push_back(id);
  for (const CourseId& courseId : ids) {
    const std::string path = folder + "/" + pendingFileName(courseId);
    std::vector<ConfigChange> kept;
    std::optional<std::string> text;
    std::optional<std::string> unreadable;
    try {
      text = co_await readFile(path);
      if (text) kept = pendingChangesFromJson(parseJson(*text));
    } catch (const std::exception& e) {
      unreadable = e.what();
    }
    if (unreadable) co_await setAsideUnreadable(path, *unreadable, "its changes were not sent");
    if (!alive) co_return;
    if (kept.empty() || !courseInfo(courseId)) continue;
    CourseSync& sync = syncOf(courseId);
    // Every change in the file is this copy's to send from now on, whichever copy wrote it.
    for (const ConfigChange& change : kept)
      sync.adoptedPending.insert(adoptedName(change.key, change.stamp));
    sync.pending.restore(latestOfEachKey(std::move(kept)), scheduler_->nowUs());
    CourseInfo& info = *courseInfo(courseId);
    for (const ConfigChange& change : sync.pending.changes()) applyChange(info.configFile, change);
    keepPending(courseId);
    if (!hostname || !token) continue;
    // Sent at once, by the same rules, without the course being opened; what was sent or
    // confirmed is watched by reading the file in the background.
    syncerOf(courseId).keepWatching();
    if (sync.pending.unsentCount() > 0) syncerOf(courseId).requestUpload();
  }
  pendingRestored_ = true;
  // What this run changed while the files were read is written now, merged with them.
  for (const auto& [id, syncer] : syncers_)
    if (!syncer->sync().pending.empty()) keepPending(CourseId(id));
}

void ServerInfoNotifier::dismissYielded(const CourseId& courseId) {
  auto found = syncers_.find(courseId);
  if (found == syncers_.end() || found->second->sync().notices.empty()) return;
  found->second->sync().notices.clear();
  notifyListeners();
}

bool ServerInfoNotifier::hasUnsavedChanges() const { return unsavedChangeCount() > 0; }

std::size_t ServerInfoNotifier::unsavedChangeCount() const {
  std::size_t count = 0;
  for (const auto& [course, syncer] : syncers_) count += syncer->sync().pending.unsentCount();
  return count;
}

}  // namespace gradeloom
