// Helpers for tests that build the real screens under Xvfb.
#pragma once

#include <gtkmm.h>

#include <memory>
#include <string>
#include <vector>

#include "app/gradeloom.h"
#include "app/platform/platform_services.h"
#include "app/widgets/widget_lookup.h"
#include "tests/support/manual_scheduler.h"
#include "tests/support/test_environment.h"
#include "tools/demo/host_window.h"

namespace gradeloom::testing {

using gradeloom::find;
using gradeloom::findAll;
using gradeloom::shown;

// The application root in a real window, with time under the test's control.
// Opens URLs into a list instead of a browser.
struct RecordingLauncher : UrlLauncher {
  std::vector<std::string>* opened;
  explicit RecordingLauncher(std::vector<std::string>* opened) : opened(opened) {}
  Task<bool> launch(std::string url) override {
    opened->push_back(url);
    co_return true;
  }
};

// Types keys into `window` through the X server's keyboard (XTEST), as a user would: the window
// is given the input focus first. `keys` in xdotool's names ("Down", "space", "ctrl+r").
void typeKeys(Gtk::Window& window, const std::vector<std::string>& keys);

// Presses the pointer's first button in the middle of where `widget` is drawn in `window`,
// through the X server (XTEST), as a user's click would. `window` may be a dialog.
void clickOn(Gtk::Window& window, Gtk::Widget& widget);

// Moves the pointer to the middle of where `widget` is drawn in `window`, through the X server.
void moveOnto(Gtk::Window& window, Gtk::Widget& widget);

// Presses the pointer's first button at (fromX, fromY) of `window`'s own coordinates, moves it
// to (toX, toY) in steps, and lets go, through the X server, as a user drags.
void dragPointer(Gtk::Window& window, int fromX, int fromY, int toX, int toY);

// Moves the pointer to (x, y) of `window`'s own coordinates, through the X server.
void movePointerTo(Gtk::Window& window, int x, int y);

// Whether a label with exactly this text is drawn (mapped) below `root`.
bool showsLabel(Gtk::Widget& root, const std::string& text);

// The text of the tooltip on the screen; empty while none shows.
std::string shownTooltip();

// Clicks the title bar the window manager draws over `window`, as a user brings a window back
// from behind another program's: the window manager gives it the focus and raises it.
void clickTitleBar(Gtk::Window& window);

// Another program's window (another X client), as a browser's that a link opened.
class OtherProgramWindow {
 public:
  // Waits until a window with this title shows (up to the usual wait), or throws.
  explicit OtherProgramWindow(std::string title);
  // Starts a program (xmessage) whose window has this title.
  static OtherProgramWindow start(const std::string& title);
  // Closes it (its program quits).
  ~OtherProgramWindow();
  OtherProgramWindow(const OtherProgramWindow&) = delete;
  OtherProgramWindow& operator=(const OtherProgramWindow&) = delete;
  // Asks the window manager to give it the focus, as a click on it does.
  void activate();

 private:
  std::string xid_;
};

// Makes the desktop's handler of https addresses the program that `start` starts, with this
// title, so that opening a link starts another program whose window takes the focus.
void installBrowser(const std::string& title);

// What the X server shows where `window` is (its frame excluded), read from the root window's
// framebuffer, so that a window covered, unmapped or never painted shows as what is really there.
Glib::RefPtr<Gdk::Pixbuf> onScreen(Gtk::Window& window);

// The desktop's theme ("Adwaita", "HighContrast"), and whether its dark variant is preferred.
void useTheme(const char* name, bool preferDark);

// Whether `window` shows painted content on the screen: after it has been given time to paint,
// at most a few black pixels (an unpainted X window is black) and more than one colour.
bool paintedOnScreen(Gtk::Window& window,
                     std::chrono::milliseconds limit = std::chrono::seconds(5));

class GuiFixture : public SimulatorFixture {
 protected:
  void TearDown() override;
  // Builds the window and the root (the home page's first build happens here).
  void openApp();
  // Closes the window as quitting does (the next openApp is a new run on the same files).
  void closeApp();
  Gradeloom& root() { return *root_; }
  ManualScheduler& clock() { return *clock_; }
  ServerInfoNotifier& state() { return root_->context().state(); }
  // Stores settings as a previous run would have, through a state object of its own.
  void storeSettings(std::optional<std::string> host, std::optional<std::string> token);
  HostWindow& window() { return *window_; }

 private:
  std::unique_ptr<HostWindow> window_;
  Gradeloom* root_ = nullptr;
  ManualScheduler* clock_ = nullptr;
};

}  // namespace gradeloom::testing
