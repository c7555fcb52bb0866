#include "tests/support/gui_support.h"

#include <gdk/gdkx.h>

#include <stdexcept>

namespace gradeloom::testing {

void typeKeys(Gtk::Window& window, const std::vector<std::string>& keys) {
  drainMainLoop(std::chrono::milliseconds(50));
  const std::string xid = std::to_string(gdk_x11_window_get_xid(window.get_window()->gobj()));
  std::vector<std::string> command = {"xdotool", "windowfocus",      "--sync",  xid,
                                      "key",     "--clearmodifiers", "--delay", "30"};
  command.insert(command.end(), keys.begin(), keys.end());
  std::vector<char*> argv;
  for (std::string& word : command) argv.push_back(word.data());
  argv.push_back(nullptr);
  gint status = 0;
  GError* error = nullptr;
  if (!g_spawn_sync(nullptr, argv.data(), nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, nullptr,
                    nullptr, &status, &error)) {
    std::string message = error->message;
    g_error_free(error);
    throw std::runtime_error("xdotool did not run: " + message);
  }
  if (status != 0) throw std::runtime_error("xdotool failed");
}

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
