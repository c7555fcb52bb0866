#include "app/state/sync/config_upload_loop.h"

#include <algorithm>
#include <stdexcept>

namespace gradeloom {

namespace {

// Whether the last read showed every change the last upload carried (none is unsent again).
bool uploadShown(const CourseSync& sync) {
  const std::vector<std::uint64_t> unsent = sync.pending.unsentSerials();
  for (std::uint64_t serial : sync.lastCarried)
    if (std::find(unsent.begin(), unsent.end(), serial) != unsent.end()) return false;
  return true;
}

}  // namespace

UploadLoop::UploadLoop(CourseSync& sync, ConfigTransport& transport, Host host)
    : sync_(sync), transport_(transport), host_(std::move(host)) {}

void UploadLoop::request() {
  sync_.uploadWanted = true;
  if (sync_.uploadRunning) return;
  sync_.retryTimer.disconnect();
  spawn(run());
}

void UploadLoop::requestAfterRead() {
  if (sync_.retryTimer.connected()) return;
  request();
}

Task<void> UploadLoop::run() {
  const std::shared_ptr<void> held = host_.hold ? host_.hold() : nullptr;
  CourseSync& sync = sync_;
  sync.uploadRunning = true;
  while (sync.uploadWanted) {
    sync.uploadWanted = false;
    if (sync.pending.unsentCount() == 0) continue;
    std::exception_ptr failure;
    try {
      co_await transport_.upload();
    } catch (...) {
      failure = std::current_exception();
    }
    if (!failure) {
      co_await transport_.readBack();
      // An upload that the read-back does not show is sent again at once, but not a second
      // time in a row: reads and writes may be meeting different files, or Canvas may be
      // dropping them; wait as after any failure.
      if (!uploadShown(sync) && ++sync.unshownUploads >= 2) {
        sync.unshownUploads = 0;
        failure =
            std::make_exception_ptr(std::runtime_error("the uploaded file did not show on Canvas"));
      } else {
        // Only an upload that showed ends a run of failures: otherwise the wait after the
        // next unshown pair would not grow.
        if (uploadShown(sync)) {
          sync.unshownUploads = 0;
          sync.failuresInARow = 0;
          sync.lastFailure.reset();
        }
        continue;
      }
    }
    sync.uploadWanted = false;
    sync.lastFailure = describeSyncFailure(failure);
    ++sync.failuresInARow;
    const unsigned delay = sync.lastFailure->retryAfterMs.value_or(
        retryDelayMs(sync.failuresInARow, sync.lastFailure->throttled));
    if (host_.retired && host_.retired()) break;  // nobody is left to see it saved
    if (sync.lastFailure->refused) break;         // the next refresh tries again
    sync.retryTimer = host_.scheduler().once(delay, [this] { request(); });
    break;
  }
  sync.uploadRunning = false;
  if (host_.ended) host_.ended();
}

}  // namespace gradeloom
