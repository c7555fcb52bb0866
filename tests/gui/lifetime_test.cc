#include <gtest/gtest.h>

#include "app/widgets/toast.h"
#include "tests/support/gui_support.h"

namespace gradeloom {
namespace {

// The bottom message's hide timer on the real main loop must end with the message: destroying
// it (or the root) while a message shows leaves nothing to fire into freed memory (the asan
// preset shows any such access).
TEST(ToastLifetime, DestroyingTheToastWhileAMessageShowsIsHarmless) {
  MainLoopScheduler scheduler;
  for (int i = 0; i < 5; ++i) {
    auto toast = std::make_unique<Toast>(scheduler);
    toast->show("Either hostname or token is incorrect!", 0);
    toast.reset();
  }
  // A timer started after them fires after them too.
  bool fired = false;
  sigc::connection last = scheduler.once(0, [&fired] { fired = true; });
  ASSERT_TRUE(testing::runUntil([&fired] { return fired; }));
}

}  // namespace
}  // namespace gradeloom
