// One course's share of the grading configuration: its pending and watched changes, the reads
// of the shared file, the upload loop with its read-back, and the background watch. It reaches
// Canvas only through the course's file store, and is its own upload loop's transport; what it
// needs of the state object that owns it (the course, the timers, telling the screens, keeping
// the pending changes on this computer) comes through a narrow owner, so that nothing here
// calls back into the state object's other work.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/platform/scheduler.h"
#include "app/platform/task.h"
#include "app/state/canvas_api/canvas_client.h"
#include "app/state/course/course_info.h"
#include "app/state/sync/config_file_store.h"
#include "app/state/sync/config_sync.h"
#include "app/state/sync/config_upload_loop.h"

namespace gradeloom {

// One change of a batch: the key with the entry it had and the one given (what an undo needs).
struct BatchChange {
  std::string key;
  std::optional<ConfigEntry> before;
  ConfigEntry after;
};

class CourseSyncer : private ConfigTransport {
 public:
  struct Owner {
    // The course as the state object holds it now (nothing once it is gone).
    std::function<CourseInfo*()> course;
    std::function<Scheduler&()> scheduler;
    // Whether nobody is left to see the changes saved: no timer is started then.
    std::function<bool()> retired;
    // Whether changes are merged with the server's copies (always, except when measuring).
    std::function<bool()> merging;
    // Keeps the owner alive while an operation goes on.
    std::function<std::shared_ptr<void>()> hold;
    // What the screens show has changed.
    std::function<void()> changed;
    // The pending changes changed: keep them on this computer.
    std::function<void()> keepPending;
  };

  // How long after a miss the shared file is looked for again before it counts as deleted,
  // and how often a course with pending or watched changes reads it in the background.
  static constexpr unsigned kRecheckMs = 5000;
  static constexpr unsigned kWatchPeriodMs = 30000;

  CourseSyncer(CanvasClient& canvas, CourseId courseId, Owner owner);
  ~CourseSyncer() override { sync_.stopTimers(); }
  CourseSyncer(const CourseSyncer&) = delete;
  CourseSyncer& operator=(const CourseSyncer&) = delete;

  CourseSync& sync() { return sync_; }
  const CourseSync& sync() const { return sync_; }

  // Reads the server's copy and adopts it; `notify`: tell the screens when what is shown
  // changes (a course load tells them once, at its end).
  Task<ConfigFile> read(bool notify);
  // A change made here: shown at once, kept, watched and sent (the caller tells the screens).
  void record(std::string key, ConfigEntry entry);
  // Many changes at once, sent in one upload, one notification; `undoing`: an Undo's.
  std::vector<BatchChange> applyBatch(const std::vector<ConfigEntry>& changes,
                                      bool undoing = false);
  // Puts back what a batch replaced, for every key that still has the batch's entry, in one
  // upload; how many were put back.
  std::size_t undoBatch(const std::vector<BatchChange>& batch);
  // Sends again the last copy read before the shared file disappeared, except what the server's
  // current file holds.
  void restoreDeletedFile();
  // While changes are pending or watched, reads the shared file in the background (whether or
  // not the course's page is open); stops when none is left.
  void keepWatching();
  // Starts the upload loop, or asks the run under way for another pass.
  void requestUpload();
  // One upload: the server's current copy with the pending changes applied (the loop calls it,
  // one at a time, so that an older text never lands after a newer one).
  Task<void> upload() override;

 private:
  Task<void> readBack() override;
  void adopt(ConfigFile server, CourseSync::ReadTicket ticket, bool notify = true);
  // A read of the server's copy failed: the status says why until one succeeds.
  void noteReadFailure(const std::exception_ptr& error, bool notify);
  // `knownFileId`: the file to read first (one an upload created), without a search.
  Task<ConfigFile> readServerCopy(std::optional<FileId> knownFileId);
  // The file's record and contents; nothing when either answers 404 (deleted or replaced).
  Task<std::optional<ConfigFile>> readFileAt(ConfigFileSearch file);
  // After a miss of the file last read: whether the recheck has run (the file is gone), or
  // else starts it.
  bool missConfirmed();
  Task<void> recheck();
  // Locks the file an upload created from students; a refusal is noted in the status.
  Task<void> lockForStaff(FileId fileId);
  CourseInfo& requireCourse() const;

  const CourseId courseId_;
  const ConfigFileStore store_;
  Owner owner_;
  CourseSync sync_;
  UploadLoop loop_;
};

}  // namespace gradeloom
