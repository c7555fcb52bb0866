// The synchronisation of one course's grading configuration with the shared file: the
// pending changes, the upload loop's state, the retry schedule and the status shown to the
// user. ServerInfoNotifier drives it; the rules live in config_merge.
#pragma once

#include <sigc++/sigc++.h>

#include <cstdint>
#include <exception>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/platform/translation.h"
#include "app/state/course/course_info.h"
#include "app/state/sync/config_merge.h"

namespace gradeloom {

// Said while Canvas refuses to lock the shared file.
inline constexpr const char* kVisibleToStudents =
    N_("Students may be able to open this arrangement: a teacher can hide gradeloom_config.json in "
       "the course's Files");

struct SyncStatus {
  enum class State { saved, saving, notSaved, notLoaded };
  State state = State::saved;
  // notSaved: why the last upload failed, in plain words (or, while changes wait for a first
  // read of the arrangement, why that read failed); notLoaded: why no read of the arrangement
  // has succeeded yet, while no change waits.
  std::string reason;
  // Changes made here that no upload has carried to the server yet.
  std::size_t unsavedChanges = 0;
  // Until the user dismisses them: changes made here that yielded to a colleague's before they
  // were saved, saved ones that a colleague changed later, every notice told (those, and saved
  // changes a stale copy undid and that were sent again), and the latest notice's words.
  std::size_t yielded = 0;
  std::size_t replaced = 0;
  std::size_t notices = 0;
  std::string latestNotice;
  // How many times the shared file this copy had read was found gone from the course's Files,
  // and whether its last copy can still be restored.
  std::size_t fileDeletions = 0;
  bool restorable = false;
  // Canvas refused to lock the shared file, so students may be able to open it.
  bool visibleToStudents = false;
  // Why the changes not saved yet could not be kept on this computer (empty: they are).
  std::string notKept;

  // "All changes saved", "Saving…", "Not saved: <reason>; trying again" or "Arrangement not
  // loaded yet: <reason>; trying again"; while changes have yielded or were replaced, how many
  // ("1 change not saved: a colleague's came first", "1 change replaced by a colleague's later
  // one") instead of "All changes saved", or after the others; and when they cannot be kept
  // on this computer, why.
  std::string text() const;
  bool operator==(const SyncStatus&) const = default;
};

// Why an upload or download failed, in words a user can act on.
struct SyncFailure {
  std::string reason;
  bool throttled = false;
  // Canvas refused on purpose (missing rights, a refused token): trying again every few
  // seconds changes nothing, so the next refresh tries again.
  bool refused = false;
  // Nothing failed yet: the shared file is being looked for again (the status stays
  // "Saving…").
  bool transient = false;
  // The wait the server asked for ("Retry-After"), which replaces the growing delay.
  std::optional<unsigned> retryAfterMs;
};
SyncFailure describeSyncFailure(std::exception_ptr error);

// What the user is told of a change that yielded: "Bea Grader claimed Ivy Invited first; your
// claim was not saved.", "Bea Grader claimed Ivy Invited after you; your claim was replaced.",
// "A colleague's copy replaced your claim of Ivy Invited; it was sent again." Names come from
// the course when it knows them.
std::string yieldedMessage(const CourseInfo* course, const YieldedChange& change);

// A notice of a change the server stopped holding as this copy set it.
struct SyncNotice {
  YieldedChange::How how;
  std::string text;
};

// The wait before the next try after `failures` failed uploads in a row (1 for the first):
// 2 s doubling up to 30 s; when the server throttles, 30 s doubling up to 2 minutes.
unsigned retryDelayMs(unsigned failures, bool throttled);

class CourseSync {
 public:
  PendingChanges pending;
  // The last copy read from the server (nothing until a read succeeds).
  std::optional<ConfigFile> serverCopy;
  // The id and folder of the file last downloaded.
  std::optional<FileId> serverCopyFileId;
  std::optional<std::string> serverCopyFolderId;
  // Whether the last complete listing had no file of the name; the last copy read before a
  // read found the file gone (a colleague deleted it), kept until the user restores it, and
  // how many times that has happened.
  bool serverFileMissing = false;
  std::optional<ConfigFile> deletedCopy;
  std::size_t fileDeletions = 0;
  // Whether the file last read has gone missing: a listing and a read by id missed it once
  // (waiting: the recheck timer runs), and the recheck is due (a miss now means deleted).
  enum class MissCheck { none, waiting, due };
  MissCheck missCheck = MissCheck::none;
  sigc::connection recheckTimer;
  // The file the last upload created (read back by its id), and the changes it carried.
  std::optional<FileId> uploadedFileId;
  std::vector<std::uint64_t> lastCarried;
  // The changes the upload under way is sending: a read that ends meanwhile cannot tell whether
  // they land, so it leaves them to the reads after the upload.
  std::vector<std::uint64_t> carrying;
  // The name Canvas saved an upload under instead of replacing the shared file (a blueprint
  // course locks it): no upload is made until the course is loaded again.
  std::optional<std::string> blueprintCopy;
  bool blueprintCopyRemoved = false;
  // Uploads in a row that the read-back did not show.
  unsigned unshownUploads = 0;

  // Canvas refused to lock the shared file: students may be able to open it.
  bool visibleToStudents = false;
  // Why the pending changes could not be kept on this computer (nothing: they are); kept again
  // when the retry timer fires.
  std::optional<std::string> keepFailure;
  sigc::connection keepRetryTimer;
  // The upload loop: whether one runs, and whether another pass is wanted after it.
  bool uploadRunning = false;
  bool uploadWanted = false;
  unsigned failuresInARow = 0;
  std::optional<SyncFailure> lastFailure;
  sigc::connection retryTimer;
  // Whether a read of the server's copy has ever succeeded, and why the last one failed.
  bool everRead = false;
  std::optional<std::string> readFailure;
  // The text last written to this computer's copy of the pending changes, and the changes
  // taken over from that file at the start (by key and stamp): another copy of the program
  // that wrote them may still be running, but this one holds them now.
  std::string pendingWritten;
  std::set<std::string> adoptedPending;
  // What was said of each change that yielded, was replaced or was mended, until the user
  // dismisses it.
  std::vector<SyncNotice> notices;
  // While changes are pending or watched: the background read of the shared file, and when a
  // read last started (the scheduler's microseconds).
  sigc::connection watchTimer;
  std::optional<std::int64_t> lastReadStartUs;

  // Orders the copies read from the server: a read that started before the latest adopted
  // one, or before an upload completed, is older than what is known and is not adopted.
  std::uint64_t readsStarted = 0;
  std::uint64_t latestReadAdopted = 0;
  std::uint64_t uploadsCompleted = 0;
  struct ReadTicket {
    std::uint64_t serial;
    std::uint64_t uploadsCompletedAtStart;
  };
  ReadTicket startRead() { return {++readsStarted, uploadsCompleted}; }
  bool stillCurrent(const ReadTicket& ticket) const {
    return ticket.serial > latestReadAdopted && ticket.uploadsCompletedAtStart == uploadsCompleted;
  }

  SyncStatus status() const;

  CourseSync() = default;
  ~CourseSync() { stopTimers(); }
  void stopTimers() {
    keepRetryTimer.disconnect();
    retryTimer.disconnect();
    recheckTimer.disconnect();
    watchTimer.disconnect();
  }
  CourseSync(const CourseSync&) = delete;
  CourseSync& operator=(const CourseSync&) = delete;
};

}  // namespace gradeloom
