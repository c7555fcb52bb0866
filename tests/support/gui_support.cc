#include "tests/support/gui_support.h"

namespace gradeloom::testing {

void GuiFixture::openApp() {
  window_ = std::make_unique<Gtk::Window>();
  window_->set_default_size(1280, 720);
  auto clock = std::make_unique<ManualScheduler>();
  clock_ = clock.get();
  root_ = Gtk::manage(new Gradeloom(GRADELOOM_SOURCE_DIR "/assets", std::move(clock)));
  window_->add(*root_);
  window_->show_all();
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
