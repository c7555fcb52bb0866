// The synchronisation of one course's grading configuration with the shared file: the
// pending changes, the upload loop's state, the retry schedule and the status shown to the
// user. ServerInfoNotifier drives it; the rules live in config_merge.
#pragma once

#include <sigc++/sigc++.h>

#include <cstdint>
#include <exception>
#include <optional>
#include <string>

#include "app/state/config_merge.h"

namespace gradeloom {

struct SyncStatus {
  enum class State { saved, saving, notSaved };
  State state = State::saved;
  // notSaved: why the last upload failed, in plain words.
  std::string reason;
  // Changes made here that no upload has carried to the server yet.
  std::size_t unsavedChanges = 0;

  // "All changes saved", "Saving…" or "Not saved: <reason>; trying again".
  std::string text() const;
  bool operator==(const SyncStatus&) const = default;
};

// Why an upload or download failed, in words a user can act on.
struct SyncFailure {
  std::string reason;
  bool throttled = false;
};
SyncFailure describeSyncFailure(std::exception_ptr error);

// The wait before the next try after `failures` failed uploads in a row (1 for the first):
// 2 s doubling up to 30 s; when the server throttles, 30 s doubling up to 2 minutes.
unsigned retryDelayMs(unsigned failures, bool throttled);

class CourseSync {
 public:
  PendingChanges pending;
  // The last copy read from the server (nothing until a read succeeds).
  std::optional<ConfigFile> serverCopy;
  // The id of the file last downloaded.
  std::optional<std::string> serverCopyFileId;

  // The upload loop: whether one runs, and whether another pass is wanted after it.
  bool uploadRunning = false;
  bool uploadWanted = false;
  unsigned failuresInARow = 0;
  std::optional<SyncFailure> lastFailure;
  sigc::connection retryTimer;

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
  ~CourseSync() { retryTimer.disconnect(); }
  CourseSync(const CourseSync&) = delete;
  CourseSync& operator=(const CourseSync&) = delete;
};

}  // namespace gradeloom
