// The shared configuration file in one course's Files area, as Canvas's API reaches it:
// finding it, reading a found file, the three-step upload, and locking a file from students.
// It keeps nothing of the sync: the caller says which file and which folder.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>

#include "app/platform/task.h"
#include "app/state/canvas_api/canvas_client.h"
#include "app/state/canvas_api/ids.h"
#include "app/state/sync/config_replies.h"

namespace gradeloom {

// Canvas saved an upload under another name (`savedAs`) instead of replacing the course's file:
// a blueprint course locks that file. `removed`: that copy was deleted again.
struct BlueprintLocked : std::runtime_error {
  BlueprintLocked(const std::string& name, bool removed)
      : std::runtime_error("The shared file is locked by a blueprint course"),
        savedAs(name),
        removed(removed) {}
  std::string savedAs;
  bool removed;
};

class ConfigFileStore {
 public:
  ConfigFileStore(CanvasClient& canvas, CourseId courseId)
      : canvas_(canvas), courseId_(std::move(courseId)) {}

  // The file, by a listing of the course's JSON files, then of every file by its name (a
  // server that keeps files on its own disk may store another type). Fails when neither
  // listing found it and one was cut short: only a complete listing proves it absent.
  Task<ConfigFileSearch> search() const;
  // A file's record; nothing when the file is gone.
  Task<std::optional<ConfigFileRecord>> record(FileId fileId) const;
  // The contents the record points to (at most the configuration's size); nothing when gone.
  Task<std::optional<std::string>> download(ConfigFileRecord record) const;

  // Step one of an upload, into `folderId` (nothing: the course's default folder). When that
  // folder is gone, the default folder takes the file and `folderId` is cleared.
  Task<UploadTicket> startUpload(std::optional<std::string>* folderId) const;
  // The file an upload created: its id, and whether it is locked (students cannot open it).
  struct Created {
    FileId id;
    bool locked = false;
    // The name Canvas gave it (empty when the reply did not say).
    std::string name;
  };
  // Steps two and three: sends `text` by the ticket. Nothing when neither reply names the new
  // file. A refusal throws RequestRefused with the server's Retry-After.
  Task<std::optional<Created>> finishUpload(UploadTicket ticket, std::string text) const;
  // Locks the file from students; the reply's status (0: no reply).
  Task<int> lock(FileId fileId) const;
  // Deletes the file; whether Canvas did (a member without the right to delete files cannot).
  Task<bool> remove(FileId fileId) const;

 private:
  CanvasClient& canvas_;
  const CourseId courseId_;
};

}  // namespace gradeloom
