// The upload loop against transport doubles: how many uploads it makes, when it waits, and
// what the status says.
#include <gtest/gtest.h>

#include "app/platform/errors.h"
#include "app/state/canvas_api/canvas_errors.h"
#include "app/state/sync/config_upload_loop.h"
#include "tests/support/manual_scheduler.h"

namespace gradeloom {
namespace {

// Writes one file and reads another: no read-back ever shows what was uploaded, as when two
// files of the name exist and reads and writes meet different ones.
struct SplitFiles : ConfigTransport {
  CourseSync& sync;
  UploadLoop* loop = nullptr;
  ConfigFile readFile;  // never changes
  int uploads = 0;
  explicit SplitFiles(CourseSync& sync) : sync(sync) {}

  Task<void> upload() override {
    ++uploads;
    std::vector<std::uint64_t> carried = sync.pending.unsentSerials();
    sync.pending.markSent(carried);
    sync.lastCarried = std::move(carried);
    ++sync.uploadsCompleted;
    co_return;
  }
  Task<void> readBack() override {
    sync.pending.reconcile(readFile, 0);
    // As the state does after adopting a copy: what is unsent goes again.
    if (sync.pending.unsentCount() > 0) loop->request();
    co_return;
  }
};

// Writes and reads the same file.
struct OneFile : SplitFiles {
  using SplitFiles::SplitFiles;
  ConfigFile file;
  Task<void> upload() override {
    co_await SplitFiles::upload();
    for (const ConfigChange& change : sync.pending.changes()) applyChange(file, change);
  }
  Task<void> readBack() override {
    sync.pending.reconcile(file, 0);
    co_return;
  }
};

// Refuses every upload as Canvas does without access to the course's files.
struct Refusing : SplitFiles {
  using SplitFiles::SplitFiles;
  Task<void> upload() override {
    ++uploads;
    throw RequestRefused("https://canvas.test/api/v1/courses/1/files", 403, false);
    co_return;
  }
};

class UploadLoopTest : public ::testing::Test {
 protected:
  template <typename Transport>
  void start(Transport& transport) {
    loop_ = std::make_unique<UploadLoop>(
        sync_, transport,
        UploadLoop::Host{[this]() -> Scheduler& { return clock_; }, [] { return false; },
                         [this] { ++ended_; }, nullptr});
    transport.loop = loop_.get();
    sync_.pending.record(ConfigFile{}, "3101", StudentGrading("3101", "2411"));
    loop_->request();
  }

  CourseSync sync_;
  testing::ManualScheduler clock_;
  std::unique_ptr<UploadLoop> loop_;
  int ended_ = 0;
};

TEST_F(UploadLoopTest, AnUploadThatNeverShowsIsSentTwiceThenWaits) {
  SplitFiles transport(sync_);
  start(transport);
  EXPECT_EQ(transport.uploads, 2) << "once, once again at once, then no more";
  const SyncStatus status = sync_.status();
  EXPECT_EQ(status.state, SyncStatus::State::notSaved);
  EXPECT_EQ(status.text(), "Not saved: the uploaded file did not show on Canvas; trying again");
  EXPECT_EQ(clock_.pending(), 1u) << "a retry is planned";
  EXPECT_EQ(ended_, 1);

  // Each retry makes at most two uploads, after a delay that grows.
  clock_.advance(retryDelayMs(1, false) - 1);
  EXPECT_EQ(transport.uploads, 2);
  clock_.advance(1);
  EXPECT_EQ(transport.uploads, 4);
  clock_.advance(retryDelayMs(2, false) - 1);
  EXPECT_EQ(transport.uploads, 4);
  clock_.advance(1);
  EXPECT_EQ(transport.uploads, 6);
  EXPECT_GT(retryDelayMs(2, false), retryDelayMs(1, false));
}

TEST_F(UploadLoopTest, AnUploadThatShowsIsSavedOnce) {
  OneFile transport(sync_);
  start(transport);
  EXPECT_EQ(transport.uploads, 1);
  EXPECT_EQ(sync_.status().text(), "All changes saved");
  EXPECT_EQ(clock_.pending(), 0u);
}

TEST_F(UploadLoopTest, ARefusalWaitsForTheNextRefreshNotATimer) {
  Refusing transport(sync_);
  start(transport);
  EXPECT_EQ(transport.uploads, 1);
  EXPECT_EQ(sync_.status().state, SyncStatus::State::notSaved);
  EXPECT_EQ(sync_.status().reason, "Canvas refused access to the course's files (status 403)");
  EXPECT_EQ(clock_.pending(), 0u) << "trying again every few seconds would change nothing";
  // The next refresh asks again.
  loop_->request();
  EXPECT_EQ(transport.uploads, 2);
}

}  // namespace
}  // namespace gradeloom
