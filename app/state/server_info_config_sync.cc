// Local changes of the grading configuration: recording them, adopting the server's copies,
// and the upload loop with its retries.
#include <glib.h>

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <type_traits>

#include "app/platform/errors.h"
#include "app/platform/files.h"
#include "app/platform/locked_file.h"
#include "app/state/pending_file.h"
#include "app/state/server_info.h"

namespace gradeloom {

void ServerInfoNotifier::adoptServerCopy(const CourseId& courseId, ConfigFile server,
                                         CourseSync::ReadTicket ticket, bool notify) {
  CourseSync& sync = syncOf(courseId);
  CourseInfo* info = courseInfo(courseId);
  // An older read than what is known would bring back what an upload has replaced since.
  if (!info || !sync.stillCurrent(ticket)) return;
  sync.latestReadAdopted = ticket.serial;
  const bool wasNotLoaded = !sync.everRead && sync.readFailure;
  sync.everRead = true;
  sync.readFailure.reset();
  ConfigFile shown;
  bool yielded = false;
  // A file this copy had read is gone: its last copy is kept for the user to restore, while
  // the empty arrangement stands (a colleague may have meant to start afresh).
  bool deleted = false;
  if (sync.serverFileMissing && sync.serverCopyFileId && sync.serverCopy) {
    sync.deletedCopy = std::move(*sync.serverCopy);
    sync.serverCopyFileId.reset();
    ++sync.fileDeletions;
    deleted = true;
  }
  if (mergeChanges) {
    shown = sync.pending.reconcile(server, scheduler_->nowUs());
    sync.serverCopy = std::move(server);
    for (const YieldedChange& change : sync.pending.takeYielded()) {
      SyncNotice notice{change.how, yieldedMessage(info, change)};
      // Said again, it moves to the end rather than being counted twice.
      std::erase_if(sync.notices, [&](const SyncNotice& said) { return said.text == notice.text; });
      sync.notices.push_back(std::move(notice));
      yielded = true;
    }
    keepPending(courseId);
    keepWatching(courseId);
  } else {
    sync.pending = PendingChanges{};
    shown = std::move(server);
  }
  // A colleague's change shows on every screen at once; a copy that changes nothing rebuilds
  // nothing.
  const bool changed = shown != info->configFile;
  if (changed) {
    info->configFile = std::move(shown);
    info->fileUngradedAgain();
  }
  if (notify && (changed || yielded || wasNotLoaded || deleted)) notifyListeners();
  // A change that has not landed, or that a concurrent upload overwrote, goes (again), once
  // the wait after a failed upload is over.
  if (mergeChanges && sync.pending.unsentCount() > 0) loopOf(courseId).requestAfterRead();
}

void ServerInfoNotifier::keepWatching(const CourseId& courseId) {
  CourseSync& sync = syncOf(courseId);
  if (sync.pending.empty() || retired_) {
    sync.watchTimer.disconnect();
    return;
  }
  if (sync.watchTimer.connected()) return;
  sync.watchTimer = scheduler_->every(kWatchPeriodMs, [this, courseId] {
    const CourseSync& watched = syncOf(courseId);
    // An open course page reads as often: a read that started lately stands for this one.
    constexpr std::int64_t kLately = (kWatchPeriodMs - 5000) * 1000LL;
    if (watched.lastReadStartUs && scheduler_->nowUs() - *watched.lastReadStartUs < kLately) return;
    spawn(recheckConfig(courseId));
  });
}

void ServerInfoNotifier::noteReadFailure(const CourseId& courseId, const std::exception_ptr& error,
                                         bool notify) {
  if (!courseInfo(courseId)) return;
  try {
    std::rethrow_exception(error);
  } catch (const Cancelled&) {
    return;  // nobody failed: the reader gave up
  } catch (...) {
  }
  CourseSync& sync = syncOf(courseId);
  const SyncStatus before = sync.status();
  sync.readFailure = describeSyncFailure(error).reason;
  // Changes waiting for a refused server are tried again at each refresh.
  if (sync.pending.unsentCount() > 0 && !sync.uploadRunning && !sync.retryTimer.connected())
    requestUpload(courseId);
  if (notify && sync.status() != before) notifyListeners();
}

void ServerInfoNotifier::recordChange(const CourseId& courseId, std::string key,
                                      ConfigEntry entry) {
  CourseInfo* info = courseInfo(courseId);
  if (!info) return;
  CourseSync& sync = syncOf(courseId);
  applyChange(info->configFile,
              sync.pending.record(info->configFile, std::move(key), std::move(entry)));
  info->fileUngradedAgain();
  keepPending(courseId);
  keepWatching(courseId);
  requestUpload(courseId);
}

void ServerInfoNotifier::setGrading(const AssignmentId& assignmentId, const CourseId& courseId,
                                    AssignmentGrading entry) {
  recordChange(courseId, assignmentId, std::move(entry));
  notifyListeners();
}

void ServerInfoNotifier::setStudentGrading(const CourseId& courseId, StudentGrading entry,
                                           const UserId& studentId) {
  recordChange(courseId, studentId, std::move(entry));
  notifyListeners();
}

void ServerInfoNotifier::setGroupGrading(const CourseId& courseId, GroupGrading entry,
                                         const GroupId& groupId) {
  recordChange(courseId, groupId, std::move(entry));
  notifyListeners();
}

class ServerInfoNotifier::CourseTransport : public ConfigTransport {
 public:
  CourseTransport(ServerInfoNotifier& state, CourseId courseId)
      : state_(state), courseId_(std::move(courseId)) {}
  Task<void> upload() override { co_await state_.setConfigFile(courseId_); }
  Task<void> readBack() override { co_await state_.readBack(courseId_); }

 private:
  ServerInfoNotifier& state_;
  const CourseId courseId_;
};

UploadLoop& ServerInfoNotifier::loopOf(const CourseId& courseId) {
  CourseLoop& course = loops_[courseId];
  if (!course.loop) {
    course.transport = std::make_unique<CourseTransport>(*this, courseId);
    UploadLoop::Host host{[this]() -> Scheduler& { return *scheduler_; },
                          [this] { return retired_; }, [this] { notifyListeners(); },
                          [this] { return std::make_shared<Running>(*this); }};
    course.loop = std::make_unique<UploadLoop>(syncOf(courseId), *course.transport, host);
  }
  return *course.loop;
}

std::vector<ServerInfoNotifier::BatchChange> ServerInfoNotifier::applyBatch(
    const CourseId& courseId, const std::vector<std::pair<std::string, ConfigEntry>>& changes) {
  std::vector<BatchChange> applied;
  CourseInfo* info = courseInfo(courseId);
  if (!info) return applied;
  CourseSync& sync = syncOf(courseId);
  applied.reserve(changes.size());
  for (const auto& [key, entry] : changes) {
    applied.push_back({key, entryAt(info->configFile, entry, key), entry});
    applyChange(info->configFile, sync.pending.record(info->configFile, key, entry));
  }
  info->fileUngradedAgain();
  keepPending(courseId);
  keepWatching(courseId);
  requestUpload(courseId);
  notifyListeners();
  return applied;
}

std::size_t ServerInfoNotifier::undoBatch(const CourseId& courseId,
                                          const std::vector<BatchChange>& batch) {
  CourseInfo* info = courseInfo(courseId);
  if (!info) return 0;
  std::vector<std::pair<std::string, ConfigEntry>> back;
  for (const BatchChange& change : batch) {
    if (!sameSetting(entryAt(info->configFile, change.after, change.key), change.after)) continue;
    // A key that had no entry gets one without a grader: nobody holds it, as before.
    ConfigEntry previous =
        change.before
            ? *change.before
            : std::visit(
                  [&](const auto& after) -> ConfigEntry {
                    using Entry = std::decay_t<decltype(after)>;
                    if constexpr (std::is_same_v<Entry, AssignmentGrading>)
                      return AssignmentGrading(AssignmentId(change.key), Grading::undefined);
                    else
                      return Entry(typename Entry::Key(change.key));
                  },
                  change.after);
    // The entry as it was, without the stamp of the change that set it.
    std::visit(
        [](auto& typed) {
          if (typed.otherMembers.is_object()) typed.otherMembers.erase(kStampMember);
        },
        previous);
    back.emplace_back(change.key, std::move(previous));
  }
  const std::size_t count = back.size();
  if (count > 0) applyBatch(courseId, back);
  return count;
}

void ServerInfoNotifier::requestUpload(const CourseId& courseId) { loopOf(courseId).request(); }

Task<void> ServerInfoNotifier::readBack(CourseId courseId) {
  const Running running(*this);
  // Seeing the upload on the server confirms its changes now rather than at the next refresh,
  // so that a colleague's later change of the same entry is recognised as theirs.
  CourseSync::ReadTicket ticket = syncOf(courseId).startRead();
  std::optional<ConfigFile> server;
  try {
    std::optional<FileId> created = syncOf(courseId).uploadedFileId;
    server = co_await readServerCopy(courseId, std::move(created));
  } catch (...) {
    // The next refresh reads again.
  }
  if (server) adoptServerCopy(courseId, std::move(*server), ticket);
}

SyncStatus ServerInfoNotifier::syncStatus(const CourseId& courseId) const {
  auto found = syncs_.find(courseId);
  return found == syncs_.end() ? SyncStatus{} : found->second.status();
}

void ServerInfoNotifier::restoreDeletedFile(const CourseId& courseId) {
  CourseInfo* info = courseInfo(courseId);
  auto found = syncs_.find(courseId);
  if (!info || found == syncs_.end() || !found->second.deletedCopy) return;
  CourseSync& sync = found->second;
  ConfigFile copy = std::move(*sync.deletedCopy);
  sync.deletedCopy.reset();
  // Every entry of the last copy read becomes a change of ours, except where a change of ours
  // is pending already (that one is newer) and where the server's current file holds the key
  // (a colleague set it since the deletion: theirs stands).
  const std::optional<ConfigFile>& current = sync.serverCopy;
  auto restore = [&](const auto& map) {
    for (const auto& [mapKey, entry] : map) {
      const std::string& key = mapKey;
      const ConfigEntry restored(entry);
      if (current && entryAt(*current, restored, key)) continue;
      const bool pending = std::any_of(sync.pending.changes().begin(), sync.pending.changes().end(),
                                       [&](const ConfigChange& c) {
                                         return c.key == key && c.entry.index() == restored.index();
                                       });
      if (!pending)
        applyChange(info->configFile, sync.pending.record(info->configFile, key, restored));
    }
  };
  restore(copy.assignments);
  restore(copy.students);
  restore(copy.groups);
  info->fileUngradedAgain();
  keepPending(courseId);
  keepWatching(courseId);
  requestUpload(courseId);
  notifyListeners();
}

const std::vector<SyncNotice>& ServerInfoNotifier::notices(const CourseId& courseId) const {
  static const std::vector<SyncNotice> none;
  auto found = syncs_.find(courseId);
  return found == syncs_.end() ? none : found->second.notices;
}

void ServerInfoNotifier::keepPending(const CourseId& courseId) {
  // Until the last run's changes are read, writing would replace them: they are written once
  // merged with this run's.
  if (!pendingRestored_) return;
  CourseSync& sync = syncOf(courseId);
  std::string text = compactJson(pendingChangesToJson(sync.pending));
  if (text == sync.pendingKept) return;
  sync.pendingKept = text;
  spawn(writePending(courseId));
}

Task<void> ServerInfoNotifier::writePending(CourseId courseId) {
  const Running running(*this);
  const std::uint64_t account = accountGeneration_;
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
    // The changes are still in memory and sent while the program runs.
    std::fprintf(stderr, "Cannot keep the pending changes of course %s: %s\n",
                 courseId.text().c_str(), e.what());
  }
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
  for (const auto& [id, info] : courseInfos) ids.push_back(CourseId(id));
  // Courses changed meanwhile are read too, whether listed or not.
  for (const auto& [id, sync] : syncs_)
    if (!courseInfos.contains(id)) ids.push_back(CourseId(id));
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
    keepWatching(courseId);
    if (sync.pending.unsentCount() > 0) requestUpload(courseId);
  }
  pendingRestored_ = true;
  // What this run changed while the files were read is written now, merged with them.
  for (const auto& [id, sync] : syncs_)
    if (!sync.pending.empty()) keepPending(CourseId(id));
}

void ServerInfoNotifier::dismissYielded(const CourseId& courseId) {
  auto found = syncs_.find(courseId);
  if (found == syncs_.end() || found->second.notices.empty()) return;
  found->second.notices.clear();
  notifyListeners();
}

bool ServerInfoNotifier::hasUnsavedChanges() const { return unsavedChangeCount() > 0; }

std::size_t ServerInfoNotifier::unsavedChangeCount() const {
  std::size_t count = 0;
  for (const auto& [course, sync] : syncs_) count += sync.pending.unsentCount();
  return count;
}

}  // namespace gradeloom
