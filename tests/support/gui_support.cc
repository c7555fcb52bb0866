#include "tests/support/gui_support.h"

namespace gradeloom::testing {

void GuiFixture::openApp() {
  auto clock = std::make_unique<ManualScheduler>();
  clock_ = clock.get();
  window_ = std::make_unique<HostWindow>(GRADELOOM_SOURCE_DIR "/assets", std::move(clock));
  root_ = &window_->root();
}

void GuiFixture::closeApp() {
  window_.reset();
  root_ = nullptr;
  clock_ = nullptr;
  drainMainLoop(std::chrono::milliseconds(30));
}

void GuiFixture::TearDown() {
  drainMainLoop(std::chrono::milliseconds(30));
  window_.reset();
  drainMainLoop(std::chrono::milliseconds(30));
  SimulatorFixture::TearDown();
}

void GuiFixture::storeSettings(std::optional<std::string> host, std::optional<std::string> token) {
  ObservedState previous;
  previous.waitUntilLoaded();
  await(previous.state.setPrefs(host, token));
}

}  // namespace gradeloom::testing
