// One course's upload loop: sends the pending changes while any is unsent, reads each upload
// back, and after a failure, or after an upload that the read-back did not show twice in a row,
// waits with a growing delay. It reaches Canvas only through a narrow transport, so that the
// loop is tested with a double.
#pragma once

#include <functional>
#include <memory>

#include "app/platform/scheduler.h"
#include "app/platform/task.h"
#include "app/state/sync/config_sync.h"

namespace gradeloom {

class ConfigTransport {
 public:
  virtual ~ConfigTransport() = default;
  // Sends the server's current copy with the pending changes applied; marks in the course's
  // sync which changes it carried and the file it created. Fails as the request failed.
  virtual Task<void> upload() = 0;
  // Reads back the file the last upload created and adopts it (a failure is left to the next
  // refresh).
  virtual Task<void> readBack() = 0;
};

class UploadLoop {
 public:
  struct Host {
    // The timers of the retries.
    std::function<Scheduler&()> scheduler;
    // Whether nobody is left to see the changes saved: no retry is planned then.
    std::function<bool()> retired;
    // Told when a run ends (the sync status has changed).
    std::function<void()> ended;
    // Keeps the owner alive while a run goes on.
    std::function<std::shared_ptr<void>()> hold;
  };

  UploadLoop(CourseSync& sync, ConfigTransport& transport, Host host);
  UploadLoop(const UploadLoop&) = delete;
  UploadLoop& operator=(const UploadLoop&) = delete;

  // Starts a run, or asks the run under way for another pass.
  void request();
  // The same after a read of the server's copy, except while a retry waits: the wait after a
  // failure (the server's throttling above all) holds across refreshes.
  void requestAfterRead();

 private:
  Task<void> run();

  CourseSync& sync_;
  ConfigTransport& transport_;
  Host host_;
};

}  // namespace gradeloom
