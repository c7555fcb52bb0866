// Local changes of the grading configuration: recording them, adopting the server's copies,
// and the upload loop with its retries.
#include <glib.h>

#include "app/state/server_info.h"

namespace gradeloom {

void ServerInfoNotifier::adoptServerCopy(const std::string& courseId, ConfigFile server,
                                         CourseSync::ReadTicket ticket) {
  CourseSync& sync = syncOf(courseId);
  CourseInfo* info = courseInfo(courseId);
  // An older read than what is known would bring back what an upload has replaced since.
  if (!info || !sync.stillCurrent(ticket)) return;
  sync.latestReadAdopted = ticket.serial;
  ConfigFile shown;
  bool yielded = false;
  if (mergeChanges) {
    shown = sync.pending.reconcile(server, g_get_monotonic_time());
    sync.serverCopy = std::move(server);
    for (const YieldedChange& change : sync.pending.takeYielded()) {
      sync.yieldedMessages.push_back(yieldedMessage(info, change));
      yielded = true;
    }
  } else {
    sync.pending = PendingChanges{};
    shown = std::move(server);
  }
  // A colleague's change shows on every screen at once; a copy that changes nothing rebuilds
  // nothing.
  if (shown != info->configFile) {
    info->configFile = std::move(shown);
    info->fileUngradedAgain();
    notifyListeners();
  } else if (yielded) {
    notifyListeners();
  }
  // A change that has not landed, or that a concurrent upload overwrote, goes (again).
  if (mergeChanges && sync.pending.unsentCount() > 0) requestUpload(courseId);
}

void ServerInfoNotifier::recordChange(const std::string& courseId, std::string key,
                                      ConfigEntry entry) {
  CourseInfo* info = courseInfo(courseId);
  if (!info) return;
  CourseSync& sync = syncOf(courseId);
  applyChange(info->configFile,
              sync.pending.record(info->configFile, std::move(key), std::move(entry)));
  info->fileUngradedAgain();
  requestUpload(courseId);
}

void ServerInfoNotifier::setGrading(const std::string& assignmentId, const std::string& courseId,
                                    AssignmentGrading entry) {
  recordChange(courseId, assignmentId, std::move(entry));
  notifyListeners();
}

void ServerInfoNotifier::setStudentGrading(const std::string& courseId, StudentGrading entry,
                                           const std::string& studentId) {
  recordChange(courseId, studentId, std::move(entry));
  notifyListeners();
}

void ServerInfoNotifier::setGroupGrading(const std::string& courseId, GroupGrading entry,
                                         const std::string& groupId) {
  recordChange(courseId, groupId, std::move(entry));
  notifyListeners();
}

void ServerInfoNotifier::requestUpload(const std::string& courseId) {
  CourseSync& sync = syncOf(courseId);
  sync.uploadWanted = true;
  if (sync.uploadRunning) return;
  sync.retryTimer.disconnect();
  spawn(uploadWhileWanted(courseId));
}

Task<void> ServerInfoNotifier::uploadWhileWanted(std::string courseId) {
  const Running running(*this);
  CourseSync& sync = syncOf(courseId);
  sync.uploadRunning = true;
  while (sync.uploadWanted) {
    sync.uploadWanted = false;
    if (sync.pending.unsentCount() == 0) continue;
    std::exception_ptr failure;
    try {
      co_await setConfigFile(courseId);
    } catch (...) {
      failure = std::current_exception();
    }
    if (!failure) {
      sync.failuresInARow = 0;
      sync.lastFailure.reset();
      co_await readBack(courseId);
      continue;
    }
    sync.lastFailure = describeSyncFailure(failure);
    ++sync.failuresInARow;
    unsigned delay = retryDelayMs(sync.failuresInARow, sync.lastFailure->throttled);
    if (retired_) break;  // nobody is left to see it saved
    sync.retryTimer = scheduler_->once(
        delay, sigc::bind(sigc::mem_fun(*this, &ServerInfoNotifier::requestUpload), courseId));
    break;
  }
  sync.uploadRunning = false;
  notifyListeners();
}

Task<void> ServerInfoNotifier::readBack(std::string courseId) {
  const Running running(*this);
  // Seeing the upload on the server confirms its changes now rather than at the next refresh,
  // so that a colleague's later change of the same entry is recognised as theirs.
  CourseSync::ReadTicket ticket = syncOf(courseId).startRead();
  std::optional<ConfigFile> server;
  try {
    server = co_await readServerCopy(courseId);
  } catch (...) {
    // The next refresh reads again.
  }
  if (server) adoptServerCopy(courseId, std::move(*server), ticket);
}

SyncStatus ServerInfoNotifier::syncStatus(const std::string& courseId) const {
  auto found = syncs_.find(courseId);
  return found == syncs_.end() ? SyncStatus{} : found->second.status();
}

void ServerInfoNotifier::dismissYielded(const std::string& courseId) {
  auto found = syncs_.find(courseId);
  if (found == syncs_.end() || found->second.yieldedMessages.empty()) return;
  found->second.yieldedMessages.clear();
  notifyListeners();
}

bool ServerInfoNotifier::hasUnsavedChanges() const {
  for (const auto& [course, sync] : syncs_)
    if (sync.pending.unsentCount() > 0) return true;
  return false;
}

}  // namespace gradeloom
