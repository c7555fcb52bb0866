// The grading configuration in the course's Files area: reading the server's copy, and the
// three-step upload that sends it with this copy's pending changes applied.
#include "app/platform/errors.h"
#include "app/state/config_file_store.h"
#include "app/state/config_replies.h"
#include "app/state/server_info.h"

namespace gradeloom {

namespace {

CourseInfo& requireCourse(ServerInfoNotifier& state, const CourseId& courseId) {
  CourseInfo* info = state.courseInfo(courseId);
  if (!info) throw UnknownCourse(courseId);
  return *info;
}

// A colleague's upload replaces the file under a new id; a read that meets the old one
// lists again, a few times.
constexpr int kReadAttempts = 3;

}  // namespace

Task<ConfigFile> ServerInfoNotifier::getConfigFile(CourseId courseId) {
  co_return co_await readConfig(std::move(courseId), true);
}

Task<ConfigFile> ServerInfoNotifier::readConfig(CourseId courseId, bool notify) {
  const Running running(*this);
  requireCourse(*this, courseId);
  CourseSync::ReadTicket ticket = syncOf(courseId).startRead();
  syncOf(courseId).lastReadStartUs = scheduler_->nowUs();
  std::optional<ConfigFile> server;
  std::exception_ptr failure;
  try {
    std::optional<FileId> search;
    server = co_await readServerCopy(courseId, std::move(search));
  } catch (const FileNotFoundYet&) {
    // Looked for again when the recheck is due; until then nothing has changed.
    co_return requireCourse(*this, courseId).configFile;
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    noteReadFailure(courseId, failure, notify);
    std::rethrow_exception(failure);
  }
  adoptServerCopy(courseId, std::move(*server), ticket, notify);
  co_return requireCourse(*this, courseId).configFile;
}

Task<std::optional<ConfigFile>> ServerInfoNotifier::readConfigFileAt(CourseId courseId,
                                                                     ConfigFileSearch file) {
  const Running running(*this);
  const ConfigFileStore store = storeOf(courseId);
  std::optional<ConfigFileRecord> record = co_await store.record(*file.id);
  if (!record) co_return std::nullopt;

  CourseInfo& info = requireCourse(*this, courseId);
  CourseSync& sync = syncOf(courseId);
  // Our copy of this very file is newer than the server says: keep it. Another file (every
  // upload makes a new one) is always read, whatever its time says.
  if (info.updatedAt && *info.updatedAt > record->updatedAt && sync.serverCopy &&
      sync.serverCopyFileId == file.id)
    co_return *sync.serverCopy;
  info.updatedAt = record->updatedAt;

  std::optional<std::string> text = co_await store.download(*record);
  if (!text) co_return std::nullopt;
  ConfigFile copy = ConfigFile::fromText(*text);
  CourseSync& read = syncOf(courseId);
  read.serverCopyFileId = file.id;
  read.serverFileMissing = false;
  // Uploads go into this file's folder, so that the overwrite replaces it.
  if (record->folderId)
    read.serverCopyFolderId = record->folderId;
  else if (file.folderId)
    read.serverCopyFolderId = file.folderId;
  co_return copy;
}

bool ServerInfoNotifier::missConfirmed(const CourseId& courseId) {
  CourseSync& sync = syncOf(courseId);
  if (sync.missCheck == CourseSync::MissCheck::due) return true;
  if (sync.missCheck == CourseSync::MissCheck::none) {
    sync.missCheck = CourseSync::MissCheck::waiting;
    sync.recheckTimer = scheduler_->once(kRecheckMs, [this, courseId] {
      syncOf(courseId).missCheck = CourseSync::MissCheck::due;
      if (!retired_) spawn(recheckConfig(courseId));
    });
  }
  return false;
}

Task<void> ServerInfoNotifier::recheckConfig(CourseId courseId) {
  const Running running(*this);
  try {
    co_await readConfig(std::move(courseId), true);
  } catch (const std::exception&) {
    // Said in the course's sync status.
  }
}

Task<ConfigFile> ServerInfoNotifier::readServerCopy(CourseId courseId,
                                                    std::optional<FileId> knownFileId) {
  const Running running(*this);
  // Ids that answered 404 in this read: a colleague's upload replaced the file under a new id
  // (racing the listing), or it was deleted. Each listing is read again from the start.
  std::vector<FileId> gone;
  bool listedAny = false;
  for (int listing = 0; listing < kReadAttempts;) {
    std::vector<ConfigFileSearch> candidates;
    if (knownFileId && gone.empty() && listing == 0) {
      // The file an upload just created: the listing may not show it yet.
      candidates.push_back({true, knownFileId, syncOf(courseId).serverCopyFolderId});
      knownFileId.reset();
    } else {
      ++listing;
      const ConfigFileStore store = storeOf(courseId);
      ConfigFileSearch search = co_await store.search();
      CourseSync& sync = syncOf(courseId);
      if (search.found) {
        listedAny = true;
        if (!search.id) co_return ConfigFile{};
        candidates.push_back(search);
      } else if (!sync.serverCopyFileId) {
        // Nothing was read before: the course has no file yet.
        sync.serverFileMissing = true;
        co_return ConfigFile{};
      }
      // The listing lags behind uploads: the file last read may be newer than what it shows.
      if (sync.serverCopyFileId && (!search.found || search.id != sync.serverCopyFileId))
        candidates.push_back({true, sync.serverCopyFileId, sync.serverCopyFolderId});
    }
    for (const ConfigFileSearch& candidate : candidates) {
      std::optional<ConfigFile> copy = co_await readConfigFileAt(courseId, candidate);
      if (copy) {
        CourseSync& sync = syncOf(courseId);
        sync.missCheck = CourseSync::MissCheck::none;
        sync.recheckTimer.disconnect();
        co_return std::move(*copy);
      }
      gone.push_back(*candidate.id);
    }
  }
  if (!missConfirmed(courseId)) throw FileNotFoundYet();
  CourseSync& sync = syncOf(courseId);
  sync.missCheck = CourseSync::MissCheck::none;
  // A listing that still names a file nobody can read is a failure, not a deletion.
  if (listedAny) throw RequestRefused("/api/v1/files/" + gone.back().text(), 404, false);
  sync.serverFileMissing = true;
  co_return ConfigFile{};
}

Task<void> ServerInfoNotifier::setConfigFile(CourseId courseId) {
  const Running running(*this);
  if (!courseInfo(courseId)) co_return;
  syncOf(courseId).lastCarried.clear();
  syncOf(courseId).uploadedFileId.reset();

  const ConfigFileStore store = storeOf(courseId);
  // A deleted folder gives way to the course's default folder.
  std::optional<std::string> folder = syncOf(courseId).serverCopyFolderId;
  const bool intoAFolder = folder.has_value();
  UploadTicket ticket = co_await store.startUpload(&folder);
  if (intoAFolder && !folder) syncOf(courseId).serverCopyFolderId.reset();

  // The server's current copy, read as late as possible before sending, so that what other
  // copies uploaded meanwhile is sent back with our changes rather than overwritten.
  CourseSync& sync = syncOf(courseId);
  if (mergeChanges) {
    CourseSync::ReadTicket read = sync.startRead();
    std::optional<FileId> search;
    ConfigFile server = co_await readServerCopy(courseId, std::move(search));
    adoptServerCopy(courseId, std::move(server), read);
  }
  std::vector<std::uint64_t> carried = sync.pending.unsentSerials();
  // Everything pending is on the server already.
  if (carried.empty()) co_return;

  CourseInfo& info = requireCourse(*this, courseId);
  std::optional<ConfigFileStore::Created> created =
      co_await store.finishUpload(std::move(ticket), compactJson(info.configFile.toJson()));
  sync.uploadedFileId.reset();
  if (created) sync.uploadedFileId = created->id;
  sync.pending.markSent(carried);
  sync.lastCarried = std::move(carried);
  ++sync.uploadsCompleted;
  // Canvas carries a lock over to the file that replaces a locked one: only a file that is not
  // locked yet (the first, or one whose lock was refused) needs it.
  if (created && !created->locked) co_await lockForStaff(courseId, created->id);
}

Task<void> ServerInfoNotifier::lockForStaff(CourseId courseId, FileId fileId) {
  const Running running(*this);
  const ConfigFileStore store = storeOf(courseId);
  const int status = co_await store.lock(std::move(fileId));
  CourseSync& sync = syncOf(courseId);
  const bool wasVisible = sync.visibleToStudents;
  // A refusal (no right to change files) leaves the change saved; the page says what a
  // teacher can do until a later lock succeeds.
  if (status == 401 || status == 403)
    sync.visibleToStudents = true;
  else if (status >= 200 && status <= 299)
    sync.visibleToStudents = false;
  if (wasVisible != sync.visibleToStudents) notifyListeners();
}

bool ServerInfoNotifier::uploading() const {
  for (const auto& [course, sync] : syncs_)
    if (sync.uploadRunning) return true;
  return false;
}

}  // namespace gradeloom
