#include "app/state/sync/course_syncer.h"

#include <algorithm>
#include <type_traits>

#include "app/platform/errors.h"
#include "app/state/sync/config_replies.h"

namespace gradeloom {

namespace {

// A colleague's upload replaces the file under a new id; a read that meets the old one
// lists again, a few times.
constexpr int kReadAttempts = 3;

}  // namespace

CourseSyncer::CourseSyncer(CanvasClient& canvas, CourseId courseId, Owner owner)
    : courseId_(courseId),
      store_(canvas, std::move(courseId)),
      owner_(std::move(owner)),
      loop_(sync_, *this,
            UploadLoop::Host{owner_.scheduler, owner_.retired, owner_.changed, owner_.hold}) {}

CourseInfo& CourseSyncer::requireCourse() const {
  CourseInfo* info = owner_.course();
  if (!info) throw UnknownCourse(courseId_);
  return *info;
}

// Reading the server's copy.

Task<ConfigFile> CourseSyncer::read(bool notify) {
  const std::shared_ptr<void> held = owner_.hold();
  requireCourse();
  CourseSync::ReadTicket ticket = sync_.startRead();
  sync_.lastReadStartUs = owner_.scheduler().nowUs();
  std::optional<ConfigFile> server;
  std::exception_ptr failure;
  try {
    server = co_await readServerCopy(std::nullopt);
  } catch (const FileNotFoundYet&) {
    // Looked for again when the recheck is due; until then nothing has changed.
    co_return requireCourse().configFile;
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    noteReadFailure(failure, notify);
    std::rethrow_exception(failure);
  }
  adopt(std::move(*server), ticket, notify);
  co_return requireCourse().configFile;
}

Task<std::optional<ConfigFile>> CourseSyncer::readFileAt(ConfigFileSearch file) {
  const std::shared_ptr<void> held = owner_.hold();
  std::optional<ConfigFileRecord> record = co_await store_.record(*file.id);
  if (!record) co_return std::nullopt;

  CourseInfo& info = requireCourse();
  // Our copy of this very file is newer than the server says: keep it. Another file (every
  // upload makes a new one) is always read, whatever its time says.
  if (info.updatedAt && *info.updatedAt > record->updatedAt && sync_.serverCopy &&
      sync_.serverCopyFileId == file.id)
    co_return *sync_.serverCopy;
  info.updatedAt = record->updatedAt;

  std::optional<std::string> text = co_await store_.download(*record);
  if (!text) co_return std::nullopt;
  ConfigFile copy = ConfigFile::fromText(*text);
  sync_.serverCopyFileId = file.id;
  sync_.serverFileMissing = false;
  // Uploads go into this file's folder, so that the overwrite replaces it.
  if (record->folderId)
    sync_.serverCopyFolderId = record->folderId;
  else if (file.folderId)
    sync_.serverCopyFolderId = file.folderId;
  co_return copy;
}

bool CourseSyncer::missConfirmed() {
  if (sync_.missCheck == CourseSync::MissCheck::due) return true;
  if (sync_.missCheck == CourseSync::MissCheck::none) {
    sync_.missCheck = CourseSync::MissCheck::waiting;
    sync_.recheckTimer = owner_.scheduler().once(kRecheckMs, [this] {
      sync_.missCheck = CourseSync::MissCheck::due;
      if (!owner_.retired()) spawn(recheck());
    });
  }
  return false;
}

Task<void> CourseSyncer::recheck() {
  const std::shared_ptr<void> held = owner_.hold();
  try {
    co_await read(true);
  } catch (const std::exception&) {
    // Said in the course's sync status.
  }
}

Task<ConfigFile> CourseSyncer::readServerCopy(std::optional<FileId> knownFileId) {
  const std::shared_ptr<void> held = owner_.hold();
  // Ids that answered 404 in this read: a colleague's upload replaced the file under a new id
  // (racing the listing), or it was deleted. Each listing is read again from the start.
  std::vector<FileId> gone;
  bool listedAny = false;
  for (int listing = 0; listing < kReadAttempts;) {
    std::vector<ConfigFileSearch> candidates;
    if (knownFileId && gone.empty() && listing == 0) {
      // The file an upload just created: the listing may not show it yet.
      candidates.push_back({true, knownFileId, sync_.serverCopyFolderId});
      knownFileId.reset();
    } else {
      ++listing;
      ConfigFileSearch search = co_await store_.search();
      if (search.found) {
        listedAny = true;
        if (!search.id) co_return ConfigFile{};
        candidates.push_back(search);
      } else if (!sync_.serverCopyFileId) {
        // Nothing was read before: the course has no file yet.
        sync_.serverFileMissing = true;
        co_return ConfigFile{};
      }
      // The listing lags behind uploads: the file last read may be newer than what it shows.
      if (sync_.serverCopyFileId && (!search.found || search.id != sync_.serverCopyFileId))
        candidates.push_back({true, sync_.serverCopyFileId, sync_.serverCopyFolderId});
    }
    for (const ConfigFileSearch& candidate : candidates) {
      std::optional<ConfigFile> copy = co_await readFileAt(candidate);
      if (copy) {
        sync_.missCheck = CourseSync::MissCheck::none;
        sync_.recheckTimer.disconnect();
        co_return std::move(*copy);
      }
      gone.push_back(*candidate.id);
    }
  }
  if (!missConfirmed()) throw FileNotFoundYet();
  sync_.missCheck = CourseSync::MissCheck::none;
  // A listing that still names a file nobody can read is a failure, not a deletion.
  if (listedAny) throw RequestRefused("/api/v1/files/" + gone.back().text(), 404, false);
  sync_.serverFileMissing = true;
  co_return ConfigFile{};
}

void CourseSyncer::adopt(ConfigFile server, CourseSync::ReadTicket ticket, bool notify) {
  CourseInfo* info = owner_.course();
  // An older read than what is known would bring back what an upload has replaced since.
  if (!info || !sync_.stillCurrent(ticket)) return;
  sync_.latestReadAdopted = ticket.serial;
  const bool wasNotLoaded = !sync_.everRead && sync_.readFailure;
  sync_.everRead = true;
  sync_.readFailure.reset();
  ConfigFile shown;
  bool yielded = false;
  // A file this copy had read is gone: its last copy is kept for the user to restore, while
  // the empty arrangement stands (a colleague may have meant to start afresh).
  bool deleted = false;
  if (sync_.serverFileMissing && sync_.serverCopyFileId && sync_.serverCopy) {
    sync_.deletedCopy = std::move(*sync_.serverCopy);
    sync_.serverCopyFileId.reset();
    ++sync_.fileDeletions;
    deleted = true;
  }
  const bool merging = owner_.merging();
  if (merging) {
    shown = sync_.pending.reconcile(server, owner_.scheduler().nowUs(), sync_.carrying);
    sync_.serverCopy = std::move(server);
    for (const YieldedChange& change : sync_.pending.takeYielded()) {
      SyncNotice notice{change.how, yieldedMessage(info, change)};
      // Said again, it moves to the end rather than being counted twice.
      std::erase_if(sync_.notices,
                    [&](const SyncNotice& said) { return said.text == notice.text; });
      sync_.notices.push_back(std::move(notice));
      yielded = true;
    }
    owner_.keepPending();
    keepWatching();
  } else {
    sync_.pending = PendingChanges{};
    shown = std::move(server);
  }
  // A colleague's change shows on every screen at once; a copy that changes nothing rebuilds
  // nothing.
  const bool changed = shown != info->configFile;
  if (changed) {
    info->configFile = std::move(shown);
    info->fileUngradedAgain();
  }
  if (notify && (changed || yielded || wasNotLoaded || deleted)) owner_.changed();
  // A change that has not landed, or that a concurrent upload overwrote, goes (again), once
  // the wait after a failed upload is over.
  if (merging && sync_.pending.unsentCount() > 0) loop_.requestAfterRead();
}

void CourseSyncer::noteReadFailure(const std::exception_ptr& error, bool notify) {
  if (!owner_.course()) return;
  try {
    std::rethrow_exception(error);
  } catch (const Cancelled&) {
    return;  // nobody failed: the reader gave up
  } catch (...) {
  }
  const SyncStatus before = sync_.status();
  sync_.readFailure = describeSyncFailure(error).reason;
  // Changes waiting for a refused server are tried again at each refresh.
  if (sync_.pending.unsentCount() > 0 && !sync_.uploadRunning && !sync_.retryTimer.connected())
    requestUpload();
  if (notify && sync_.status() != before) owner_.changed();
}

void CourseSyncer::keepWatching() {
  if (sync_.pending.empty() || owner_.retired()) {
    sync_.watchTimer.disconnect();
    return;
  }
  if (sync_.watchTimer.connected()) return;
  sync_.watchTimer = owner_.scheduler().every(kWatchPeriodMs, [this] {
    // An open course page reads as often: a read that started lately stands for this one.
    constexpr std::int64_t kLately = (kWatchPeriodMs - 5000) * 1000LL;
    if (sync_.lastReadStartUs && owner_.scheduler().nowUs() - *sync_.lastReadStartUs < kLately)
      return;
    spawn(recheck());
  });
}

// Changes made here.

void CourseSyncer::record(std::string key, ConfigEntry entry) {
  CourseInfo* info = owner_.course();
  if (!info) return;
  applyChange(info->configFile,
              sync_.pending.record(info->configFile, std::move(key), std::move(entry)));
  info->fileUngradedAgain();
  owner_.keepPending();
  keepWatching();
  requestUpload();
}

std::vector<BatchChange> CourseSyncer::applyBatch(const std::vector<ConfigEntry>& changes,
                                                  bool undoing) {
  std::vector<BatchChange> applied;
  CourseInfo* info = owner_.course();
  if (!info) return applied;
  applied.reserve(changes.size());
  for (const ConfigEntry& entry : changes) {
    const std::string& key = keyOf(entry);
    applied.push_back({key, entryAt(info->configFile, entry, key), entry});
    applyChange(info->configFile, sync_.pending.record(info->configFile, key, entry, undoing));
  }
  info->fileUngradedAgain();
  owner_.keepPending();
  keepWatching();
  requestUpload();
  owner_.changed();
  return applied;
}

std::size_t CourseSyncer::undoBatch(const std::vector<BatchChange>& batch) {
  CourseInfo* info = owner_.course();
  if (!info) return 0;
  std::vector<ConfigEntry> back;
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
    back.push_back(std::move(previous));
  }
  const std::size_t count = back.size();
  if (count > 0) applyBatch(back, /*undoing=*/true);
  return count;
}

void CourseSyncer::restoreDeletedFile() {
  CourseInfo* info = owner_.course();
  if (!info || !sync_.deletedCopy) return;
  ConfigFile copy = std::move(*sync_.deletedCopy);
  sync_.deletedCopy.reset();
  // Every entry of the last copy read becomes a change of ours, except where a change of ours
  // is pending already (that one is newer) and where the server's current file holds the key
  // (a colleague set it since the deletion: theirs stands).
  const std::optional<ConfigFile>& current = sync_.serverCopy;
  auto restore = [&](const auto& map) {
    for (const auto& [mapKey, entry] : map) {
      const std::string& key = mapKey.text();
      const ConfigEntry restored(entry);
      if (current && entryAt(*current, restored, key)) continue;
      const bool pending = std::any_of(sync_.pending.changes().begin(),
                                       sync_.pending.changes().end(), [&](const ConfigChange& c) {
                                         return c.key == key && c.entry.index() == restored.index();
                                       });
      if (!pending)
        applyChange(info->configFile, sync_.pending.record(info->configFile, key, restored));
    }
  };
  restore(copy.assignments);
  restore(copy.students);
  restore(copy.groups);
  info->fileUngradedAgain();
  owner_.keepPending();
  keepWatching();
  requestUpload();
  owner_.changed();
}

// The upload loop's transport.

void CourseSyncer::requestUpload() { loop_.request(); }

Task<void> CourseSyncer::upload() {
  const std::shared_ptr<void> held = owner_.hold();
  if (!owner_.course()) co_return;
  // Every upload would leave one more copy beside the locked file: none until the course is
  // loaded again.
  if (sync_.blueprintCopy) throw BlueprintLocked(*sync_.blueprintCopy, sync_.blueprintCopyRemoved);
  sync_.lastCarried.clear();
  sync_.uploadedFileId.reset();

  // A deleted folder gives way to the course's default folder.
  std::optional<std::string> folder = sync_.serverCopyFolderId;
  const bool intoAFolder = folder.has_value();
  UploadTicket ticket = co_await store_.startUpload(&folder);
  if (intoAFolder && !folder) sync_.serverCopyFolderId.reset();

  // The server's current copy, read as late as possible before sending, so that what other
  // copies uploaded meanwhile is sent back with our changes rather than overwritten.
  if (owner_.merging()) {
    CourseSync::ReadTicket read = sync_.startRead();
    ConfigFile server = co_await readServerCopy(std::nullopt);
    adopt(std::move(server), read);
  }
  std::vector<std::uint64_t> carried = sync_.pending.unsentSerials();
  // Everything pending is on the server already.
  if (carried.empty()) co_return;

  CourseInfo& info = requireCourse();
  std::optional<ConfigFileStore::Created> created;
  sync_.carrying = carried;
  try {
    created =
        co_await store_.finishUpload(std::move(ticket), compactJson(info.configFile.toJson()));
  } catch (...) {
    sync_.carrying.clear();
    throw;
  }
  sync_.carrying.clear();
  if (created && !created->name.empty() && created->name != ConfigFile::kFileName) {
    // Canvas kept the course's file and saved ours beside it: nothing of ours is on the file
    // the program reads, and the copy only misleads whoever looks at the course's files.
    sync_.blueprintCopy = created->name;
    sync_.blueprintCopyRemoved = co_await store_.remove(created->id);
    throw BlueprintLocked(created->name, sync_.blueprintCopyRemoved);
  }
  sync_.uploadedFileId.reset();
  if (created) sync_.uploadedFileId = created->id;
  sync_.pending.markSent(carried);
  sync_.lastCarried = std::move(carried);
  ++sync_.uploadsCompleted;
  // Canvas carries a lock over to the file that replaces a locked one: only a file that is not
  // locked yet (the first, or one whose lock was refused) needs it.
  if (created && !created->locked) co_await lockForStaff(created->id);
}

Task<void> CourseSyncer::readBack() {
  const std::shared_ptr<void> held = owner_.hold();
  // Seeing the upload on the server confirms its changes now rather than at the next refresh,
  // so that a colleague's later change of the same entry is recognised as theirs.
  CourseSync::ReadTicket ticket = sync_.startRead();
  std::optional<ConfigFile> server;
  try {
    server = co_await readServerCopy(sync_.uploadedFileId);
  } catch (...) {
    // The next refresh reads again.
  }
  if (server) adopt(std::move(*server), ticket);
}

Task<void> CourseSyncer::lockForStaff(FileId fileId) {
  const std::shared_ptr<void> held = owner_.hold();
  const int status = co_await store_.lock(std::move(fileId));
  const bool wasVisible = sync_.visibleToStudents;
  // A refusal (no right to change files) leaves the change saved; the page says what a
  // teacher can do until a later lock succeeds.
  if (status == 401 || status == 403)
    sync_.visibleToStudents = true;
  else if (status >= 200 && status <= 299)
    sync_.visibleToStudents = false;
  if (wasVisible != sync_.visibleToStudents) owner_.changed();
}

}  // namespace gradeloom
