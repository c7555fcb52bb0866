/*
 * Drives the app's GTK windows with real X input, by running xdotool as a child process, and reads
 * back what they show from the widget tree or from screen pixels. Input helpers turn window
 * positions into screen coordinates, run one or more xdotool commands, then drain the main loop so
 * that GTK handles the resulting events before the helper returns. Most of them need a window that
 * is already realized, because they ask its GDK window for an id or an origin. The fixture methods
 * at the end create and destroy the app window, on which the fixture's borrowed pointers depend.
 */
#include "tests/support/gui_support.h"

#include <gdk/gdkx.h>

#include <fstream>
#include <set>
#include <stdexcept>
#include <utility>

namespace gradeloom::testing {

namespace {

void runXdotool(std::vector<std::string> command) {
  command.insert(command.begin(), "xdotool");
  std::vector<char*> argv;
  argv.reserve(command.size());
  // The array points into the strings of `command`, so `command` must not change from here until
  // the spawn call returns.
  for (std::string& word : command) argv.push_back(word.data());
  argv.push_back(nullptr);
  gint status = 0;
  GError* error = nullptr;
  // Blocks without running GTK's main loop, so events caused by xdotool stay queued until the
  // caller drains them.
  if (!g_spawn_sync(nullptr, argv.data(), nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, nullptr,
                    nullptr, &status, &error)) {
    std::string message = error->message;
    g_error_free(error);
    throw std::runtime_error("xdotool did not run: " + message);
  }
  if (status != 0) throw std::runtime_error("xdotool failed");
}

// Another program's window, clear of the test's window and its title bar.
constexpr const char* kOtherWindowAt = "360x120+1400+40";

// What xdotool printed, without the last line's end; empty when it failed.
std::string xdotoolOutput(std::vector<std::string> command) {
  command.insert(command.begin(), "xdotool");
  std::vector<char*> argv;
  argv.reserve(command.size());
  for (std::string& word : command) argv.push_back(word.data());
  argv.push_back(nullptr);
  gchar* out = nullptr;
  gint status = 0;
  // Unlike runXdotool, a failure here is an ordinary answer, which lets a caller poll for a window
  // that does not exist yet.
  if (!g_spawn_sync(nullptr, argv.data(), nullptr,
                    static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_STDERR_TO_DEV_NULL),
                    nullptr, nullptr, &out, nullptr, &status, nullptr))
    return {};
  std::string text = out ? out : "";
  // Freed before the status check, so that the failure return does not leak the output.
  g_free(out);
  if (status != 0) return {};
  while (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

}  // namespace

// `keys` are xdotool key names, sent in order with a 30 ms delay. Focusing and typing share one
// xdotool run, and `--sync` holds back the keys until the window has the focus; otherwise they
// could reach whichever window had it before.
void typeKeys(Gtk::Window& window, const std::vector<std::string>& keys) {
  drainMainLoop(std::chrono::milliseconds(50));
  const std::string xid = std::to_string(gdk_x11_window_get_xid(window.get_window()->gobj()));
  std::vector<std::string> command = {"windowfocus",      "--sync",  xid, "key",
                                      "--clearmodifiers", "--delay", "30"};
  command.insert(command.end(), keys.begin(), keys.end());
  runXdotool(std::move(command));
  drainMainLoop(std::chrono::milliseconds(50));
}

namespace {

// Where `widget` is drawn in `window` once it has stopped moving (a page slides in, a list
// settles), in the screen's coordinates.
Gdk::Point settledCentre(Gtk::Window& window, Gtk::Widget& widget) {
  auto rectangleOf = [&window](Gtk::Widget& drawn) {
    int x = 0, y = 0;
    drawn.translate_coordinates(window, 0, 0, x, y);
    return Gdk::Rectangle(x, y, drawn.get_allocated_width(), drawn.get_allocated_height());
  };
  Gdk::Rectangle area = rectangleOf(widget);
  // Needs three equal readings in a row, 40 ms apart, and any change sets the count back to 0.
  // After 100 tries, about four seconds, the last reading is used even if the widget still moves.
  for (int still = 0, tries = 0; still < 3 && tries < 100; ++tries) {
    drainMainLoop(std::chrono::milliseconds(40));
    const Gdk::Rectangle now = rectangleOf(widget);
    still = now == area ? still + 1 : 0;
    area = now;
  }
  int originX = 0, originY = 0;
  window.get_window()->get_origin(originX, originY);
  if (area.get_width() <= 0 || area.get_height() <= 0)
    throw std::runtime_error("the widget is not drawn");
  // With the window's origin at 100, the widget at 20 and a width of 50, x becomes 100 + 20 + 25 =
  // 145.
  return {originX + area.get_x() + area.get_width() / 2,
          originY + area.get_y() + area.get_height() / 2};
}

// `then` is appended to the same xdotool command line, so a click follows the move directly; when
// it is empty, the pointer just stays on the widget.
void pointAt(Gtk::Window& window, Gtk::Widget& widget, std::vector<std::string> then) {
  const Gdk::Point centre = settledCentre(window, widget);
  const std::string xid = std::to_string(gdk_x11_window_get_xid(window.get_window()->gobj()));
  std::vector<std::string> command = {"windowfocus",
                                      "--sync",
                                      xid,
                                      "mousemove",
                                      "--sync",
                                      std::to_string(centre.get_x()),
                                      std::to_string(centre.get_y())};
  command.insert(command.end(), then.begin(), then.end());
  runXdotool(std::move(command));
  drainMainLoop(std::chrono::milliseconds(50));
}

}  // namespace

void clickOn(Gtk::Window& window, Gtk::Widget& widget) { pointAt(window, widget, {"click", "1"}); }

void moveOnto(Gtk::Window& window, Gtk::Widget& widget) { pointAt(window, widget, {}); }

// Coordinates are relative to the window. The move is split into ten steps with the main loop
// drained after each, so GTK sees motion with the button held down instead of one jump.
void dragPointer(Gtk::Window& window, int fromX, int fromY, int toX, int toY) {
  int originX = 0, originY = 0;
  window.get_window()->get_origin(originX, originY);
  runXdotool({"mousemove", std::to_string(originX + fromX), std::to_string(originY + fromY),
              "mousedown", "1"});
  drainMainLoop(std::chrono::milliseconds(50));
  for (int step = 1; step <= 10; ++step) {
    // Multiplying before dividing keeps the integer steps even and the end exact: from 10 to 35,
    // step 1 gives 10 + 25 / 10 = 12 and step 10 gives 35.
    runXdotool({"mousemove", std::to_string(originX + fromX + (toX - fromX) * step / 10),
                std::to_string(originY + fromY + (toY - fromY) * step / 10)});
    drainMainLoop(std::chrono::milliseconds(20));
  }
  runXdotool({"mouseup", "1"});
  drainMainLoop(std::chrono::milliseconds(50));
}

void movePointerTo(Gtk::Window& window, int x, int y) {
  int originX = 0, originY = 0;
  window.get_window()->get_origin(originX, originY);
  runXdotool({"mousemove", std::to_string(originX + x), std::to_string(originY + y)});
  drainMainLoop(std::chrono::milliseconds(50));
}

// Walks the tree with an explicit stack. The text must match exactly, and a label that is not
// mapped, such as one on a hidden page, does not count.
bool showsLabel(Gtk::Widget& root, const std::string& text) {
  std::vector<Gtk::Widget*> pending{&root};
  while (!pending.empty()) {
    Gtk::Widget* widget = pending.back();
    pending.pop_back();
    if (auto* label = dynamic_cast<Gtk::Label*>(widget);
        label && label->get_mapped() && label->get_text() == text)
      return true;
    if (auto* container = dynamic_cast<Gtk::Container*>(widget)) {
      // Internal children too: a list's placeholder is one.
      gtk_container_forall(
          container->gobj(),
          [](GtkWidget* child, gpointer data) {
            static_cast<std::vector<Gtk::Widget*>*>(data)->push_back(Glib::wrap(child));
          },
          &pending);
    }
  }
  return false;
}

// Menus are popup windows too, so the GTK type name is what singles out the tooltip. Returns an
// empty string when no tooltip is mapped.
std::string shownTooltip() {
  for (Gtk::Window* window : Gtk::Window::list_toplevels()) {
    if (!window->get_mapped() || window->get_window_type() != Gtk::WINDOW_POPUP ||
        std::string(G_OBJECT_TYPE_NAME(window->gobj())) != "GtkTooltipWindow")
      continue;
    std::vector<Gtk::Widget*> pending{window};
    while (!pending.empty()) {
      Gtk::Widget* widget = pending.back();
      pending.pop_back();
      if (auto* label = dynamic_cast<Gtk::Label*>(widget); label && label->get_visible())
        return label->get_text();
      if (auto* container = dynamic_cast<Gtk::Container*>(widget))
        for (Gtk::Widget* child : container->get_children()) pending.push_back(child);
    }
  }
  return {};
}

// The title bar is the strip between the top of the window manager's frame and the top of the
// window's own area. With the frame at y 100 and the window at y 130, the click lands at 115.
void clickTitleBar(Gtk::Window& window) {
  Gdk::Rectangle frame;
  window.get_window()->get_frame_extents(frame);
  int x = 0, y = 0;
  window.get_window()->get_origin(x, y);
  if (y <= frame.get_y()) throw std::runtime_error("the window has no title bar over it");
  // Not --sync: that waits for the pointer to move, forever when it is already there.
  runXdotool({"mousemove", std::to_string(frame.get_x() + frame.get_width() / 2),
              std::to_string(frame.get_y() + (y - frame.get_y()) / 2), "click", "1"});
  drainMainLoop(std::chrono::milliseconds(50));
}

// The title becomes an anchored regular expression, so "Notes" does not match "Notes 2", and
// special characters in it keep their pattern meaning. Polling goes on while there is no match or
// more than one.
OtherProgramWindow::OtherProgramWindow(std::string title) {
  runUntil([&] {
    xid_ = xdotoolOutput({"search", "--onlyvisible", "--name", "^" + title + "$"});
    return !xid_.empty() && xid_.find('\n') == std::string::npos;
  });
  if (xid_.empty()) throw std::runtime_error(title + " did not show");
}

OtherProgramWindow OtherProgramWindow::start(const std::string& title) {
  std::vector<std::string> command = {"xmessage",  "-title",       title,
                                      "-geometry", kOtherWindowAt, title};
  std::vector<char*> argv;
  for (std::string& word : command) argv.push_back(word.data());
  argv.push_back(nullptr);
  if (!g_spawn_async(nullptr, argv.data(), nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, nullptr,
                     nullptr))
    throw std::runtime_error("xmessage did not start");
  // Built directly in the caller's object, so the destructor, which kills the window, does not run
  // on a temporary here.
  return OtherProgramWindow(title);
}

// Uses the helper that reports failure by an empty result, because the window may already be gone
// and a destructor must not throw.
OtherProgramWindow::~OtherProgramWindow() { xdotoolOutput({"windowkill", xid_}); }

void OtherProgramWindow::activate() { runXdotool({"windowactivate", "--sync", xid_}); }

// Makes xmessage the default handler for https links, with the link as its text and `title` as its
// window title, by which OtherProgramWindow can find it. Both files are overwritten in the user
// directories that GLib reports.
void installBrowser(const std::string& title) {
  const std::string applications = std::string(g_get_user_data_dir()) + "/applications";
  g_mkdir_with_parents(applications.c_str(), 0700);
  g_mkdir_with_parents(g_get_user_config_dir(), 0700);
  std::ofstream(applications + "/test-browser.desktop")
      << "[Desktop Entry]\nType=Application\nName=Browser\nExec=xmessage -title \"" << title
      << "\" -geometry " << kOtherWindowAt << " %u\nMimeType=x-scheme-handler/https;\n";
  std::ofstream(std::string(g_get_user_config_dir()) + "/mimeapps.list")
      << "[Default Applications]\nx-scheme-handler/https=test-browser.desktop\n";
}

// Copies from the root window, so anything covering the window is in the picture too. The result
// is null when the window is unmapped or the copy fails.
Glib::RefPtr<Gdk::Pixbuf> onScreen(Gtk::Window& window) {
  auto drawn = window.get_window();
  if (!drawn || !window.get_mapped()) return {};
  int x = 0, y = 0;
  drawn->get_origin(x, y);
  auto root = Gdk::Screen::get_default()->get_root_window();
  GdkPixbuf* pixels =
      gdk_pixbuf_get_from_window(root->gobj(), x, y, drawn->get_width(), drawn->get_height());
  return pixels ? Glib::wrap(pixels) : Glib::RefPtr<Gdk::Pixbuf>();
}

// Samples every second pixel in both directions until under 5% are nearly black and at least two
// colours occur. Of 1000 samples, 49 black ones pass and 50 do not, as 50 * 20 is not below 1000.
bool paintedOnScreen(Gtk::Window& window, std::chrono::milliseconds limit) {
  const auto sample = [&] {
    auto pixels = onScreen(window);
    if (!pixels) return false;
    const int channels = pixels->get_n_channels(), stride = pixels->get_rowstride();
    const guint8* data = pixels->get_pixels();
    long black = 0, total = 0;
    std::set<guint32> colours;
    for (int y = 0; y < pixels->get_height(); y += 2)
      for (int x = 0; x < pixels->get_width(); x += 2) {
        // Rows can be padded, so the offset uses the row stride and not width times channels.
        const guint8* p = data + static_cast<std::ptrdiff_t>(y) * stride +
                          static_cast<std::ptrdiff_t>(x) * channels;
        ++total;
        if (p[0] < 8 && p[1] < 8 && p[2] < 8) ++black;
        if (colours.size() < 3) colours.insert(p[0] << 16 | p[1] << 8 | p[2]);
      }
    return total > 0 && black * 20 < total && colours.size() > 1;
  };
  return runUntil(sample, limit);
}

void GuiFixture::openApp() {
  auto clock = std::make_unique<ManualScheduler>();
  // Taken before the move, which leaves `clock` empty. From then on `clock_` and `root_` are
  // borrowed and must not be used once the window is gone.
  clock_ = clock.get();
  window_ = std::make_unique<HostWindow>(GRADELOOM_SOURCE_DIR "/assets", std::move(clock));
  root_ = &window_->root();
}

// Leaves the simulator running, so a test can call openApp again against the same server.
void GuiFixture::closeApp() {
  window_.reset();
  root_ = nullptr;
  clock_ = nullptr;
  drainMainLoop(std::chrono::milliseconds(30));
}

// The window goes first, while the simulator is still up. After closeApp the reset does nothing.
void GuiFixture::TearDown() {
  drainMainLoop(std::chrono::milliseconds(30));
  window_.reset();
  drainMainLoop(std::chrono::milliseconds(30));
  SimulatorFixture::TearDown();
}

// Writes through a short-lived state object of its own, so call it before openApp if the app is to
// start with these settings.
void GuiFixture::storeSettings(std::optional<std::string> host, std::optional<std::string> token) {
  ObservedState previous;
  previous.waitUntilLoaded();
  await(previous.state.setPrefs(std::move(host), std::move(token)));
}

// Changes the process-wide default settings, so the theme reaches other windows too and stays
// until it is set again.
void useTheme(const char* name, bool preferDark) {
  auto settings = Gtk::Settings::get_default();
  settings->property_gtk_theme_name() = name;
  settings->property_gtk_application_prefer_dark_theme() = preferDark;
}

}  // namespace gradeloom::testing
