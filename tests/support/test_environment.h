// Shared fixtures: a private HOME and XDG folders per test, the platform services wired to the
// real implementations (JSON settings file, Secret Service through the plugin), a simulator,
// and helpers that run the main loop until a task or a condition completes.
#pragma once

#include <glib.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/platform/task.h"
#include "engine/plugin_registry.h"
#include "tools/canvas_sim/simulator.h"
#include "tools/demo/standalone_platform.h"

namespace gradeloom::testing {

// Runs the main loop until `done` holds or the time limit passes; false on time-out.
bool runUntil(const std::function<bool()>& done,
              std::chrono::milliseconds limit = std::chrono::seconds(20));

// Runs the main loop for a short while so that pending callbacks run.
void drainMainLoop(std::chrono::milliseconds duration = std::chrono::milliseconds(50));

// Runs a task to completion on the main loop; rethrows its failure.
template <typename T>
T await(Task<T> task) {
  std::optional<T> value;
  std::exception_ptr error;
  bool finished = false;
  auto runner = [](Task<T> t, std::optional<T>* v, std::exception_ptr* e, bool* f) -> Task<void> {
    try {
      v->emplace(co_await std::move(t));
    } catch (...) {
      *e = std::current_exception();
    }
    *f = true;
  };
  spawn(runner(std::move(task), &value, &error, &finished));
  if (!runUntil([&] { return finished; })) throw std::runtime_error("task timed out");
  if (error) std::rethrow_exception(error);
  return std::move(*value);
}
void await(Task<void> task);

// A private HOME/XDG tree, the platform services and the plugin registry with the real
// native plugins. Each test gets fresh folders; the keyring of the test session is shared,
// so the token entry is cleared first.
class PlatformFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  std::string dataHome() const { return root_ + "/data"; }
  // The test's documents folder ($HOME/Documents, not created beforehand).
  std::string documentsDir() const { return root_ + "/home/Documents"; }
  std::string supportDir() const;
  GlPluginRegistry* registry() { return platform_->registry(); }
  void writeSupportFile(const std::string& name, const std::string& contents);
  std::optional<std::string> readSupportFile(const std::string& name);
  // The contents of the files kept aside as "<name>.unreadable-…", and their removal.
  std::vector<std::string> keptAside(const std::string& name);
  void removeAside(const std::string& name);

 private:
  std::string root_;
  std::unique_ptr<StandalonePlatform> platform_;
};

// PlatformFixture plus a running simulator whose certificate the HTTP layer trusts.
class SimulatorFixture : public PlatformFixture {
 protected:
  void SetUp() override;
  void TearDown() override;
  virtual canvas_sim::Json dataSet();
  canvas_sim::Simulator& sim() { return *sim_; }
  // A file of the simulator's user (the sample TA unless named) among this computer's files,
  // as a name in the support folder ("accounts/<host>/<user id>/<name>").
  std::string accountFile(const std::string& name, const std::string& userId = "2411");

 private:
  std::unique_ptr<canvas_sim::Simulator> sim_;
};

}  // namespace gradeloom::testing

#include "app/state/server_info.h"
#include "tests/support/manual_scheduler.h"

namespace gradeloom::testing {

// The configuration text with the entries' change stamps taken out, for comparing files.
std::string withoutStamps(const std::string& configText);

// A state object whose start-up loading has finished, counting its notifications.
struct ObservedState {
  ServerInfoNotifier state;
  int notifications = 0;
  sigc::connection listener = state.addListener([this] { ++notifications; });

  // As the program lets go of its state object only once its work in flight has ended (a
  // write of the pending changes, a read-back), so does a test.
  ~ObservedState() {
    runUntil([this] { return !state.busy(); });
  }

  // Waits until the constructor's readPrefs has notified.
  void waitUntilLoaded() {
    if (!runUntil([this] { return notifications > 0; }))
      throw std::runtime_error("readPrefs did not finish");
  }
};

// A state object connected to the simulator, after its start-up loading.
class ConnectedFixture : public SimulatorFixture {
 protected:
  void SetUp() override {
    SimulatorFixture::SetUp();
    observed_ = std::make_unique<ObservedState>();
    observed_->waitUntilLoaded();
    state().setScheduler(clock_);
    state().hostname = sim().authority();
    state().token = sim().token();
  }
  void TearDown() override {
    // The state object must outlive the uploads it started, as it does in the program.
    runUntil([this] { return !state().uploading(); });
    drainMainLoop(std::chrono::milliseconds(30));
    observed_.reset();
    SimulatorFixture::TearDown();
  }
  ServerInfoNotifier& state() { return observed_->state; }
  // The state object's timers (upload retries): time moves only when a test says so.
  ManualScheduler& clock() { return clock_; }
  // Waits until no upload of the state object runs.
  bool waitUntilQuiet() {
    return runUntil([this] { return !state().uploading(); });
  }
  int notifications() const { return observed_->notifications; }
  // The course as the next run reads it from this computer, once the state is idle; an empty
  // course (and a test failure) when there is no copy.
  CourseInfo keptCourse(const CourseId& courseId);
  std::vector<std::string> courseIds() {
    std::vector<std::string> ids;
    for (const Course& c : state().courses()) ids.push_back(c.id.text());
    return ids;
  }

 private:
  ManualScheduler clock_;
  std::unique_ptr<ObservedState> observed_;
};

}  // namespace gradeloom::testing
