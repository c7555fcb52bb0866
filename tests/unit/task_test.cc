/*
 * Checks how a spawned coroutine shares the thread with the GLib main loop, and that a failure in
 * a task or a service registration is printed without stopping the program.
 */
#include "app/platform/task.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "app/platform/glib_await.h"
#include "app/platform/platform_services.h"

namespace gradeloom {
namespace {

Task<int> answerLater(int* step) {
  *step = 1;
  // Gives control back to the caller; the rest runs only when the main loop turns.
  co_await Yield();
  *step = 2;
  co_return 42;
}

Task<void> addLater(int* step, int* result) { *result = co_await answerLater(step) + 1; }

Task<void> failLater() {
  co_await Yield();
  throw std::runtime_error("upload refused");
}

void turnMainLoop() {
  // FALSE keeps a turn from blocking when nothing is ready, so spare turns do no harm.
  for (int i = 0; i < 10; ++i) g_main_context_iteration(nullptr, FALSE);
}

TEST(Task, SpawnRunsAtOnceUpToTheFirstWait) {
  int step = 0;
  int result = 0;
  spawn(addLater(&step, &result));
  EXPECT_EQ(step, 1) << "started before spawn returned";
  EXPECT_EQ(result, 0);
  turnMainLoop();
  EXPECT_EQ(step, 2);
  EXPECT_EQ(result, 43);
}

TEST(Task, AFailureNobodyAwaitsIsPrintedAndTheProgramGoesOn) {
  ::testing::internal::CaptureStderr();
  spawn(failLater());
  turnMainLoop();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Unhandled error: upload refused\n");
}

TEST(PlatformServices, AFailingRegistrationIsReportedAndStartUpGoesOn) {
  ::testing::internal::CaptureStdout();
  bool nextRan = false;
  registerPlatformService("BrokenStore", [] { throw std::runtime_error("no disk"); });
  // Expected to run during the call, since no main-loop turn follows before `nextRan` is checked.
  registerPlatformService("GoodStore", [&] { nextRan = true; });
  std::string printed = ::testing::internal::GetCapturedStdout();
  EXPECT_TRUE(nextRan);
  // `rfind` from position 0 matches only at the start, so the text after this prefix is left open.
  EXPECT_EQ(printed.rfind("`BrokenStore` threw an error: no disk. ", 0), 0u) << printed;
  EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 1);
  EXPECT_THROW(keyValueStore(), std::exception) << "a missing service fails when used";
}

}  // namespace
}  // namespace gradeloom
