// The window's primary menu and its keyboard shortcuts: Preferences, Sign Out, Keyboard
// Shortcuts and About, a menu button at the end of every page's title bar (F10 opens it), and
// the window's keys (Ctrl+R, Ctrl+F, Ctrl+Z, Ctrl+Q, Ctrl+?), all as "app." and "win." actions. A
// token that Canvas refuses during use is said at the bottom with a way to the preferences.
#pragma once

#include <gtkmm.h>

#include <memory>

#include "app/platform/lifetime.h"
#include "app/platform/translation.h"
#include "app/views/app_context.h"
#include "app/widgets/page.h"

namespace gradeloom {

class AppMenu : public sigc::trackable {
 public:
  static constexpr const char* kTokenRefused = N_("Canvas refused the stored token");
  static constexpr const char* kOpenPreferences = N_("Open Preferences");
  static constexpr const char* kSignOutQuestion = N_("Sign out of Canvas?");
  static constexpr const char* kForgetCourses = N_("Also forget the course list");

  // Adds a menu button to every page pushed from now on; the actions join the window (see
  // attach).
  AppMenu(AppContext& context, Gtk::Widget& root);
  ~AppMenu();

  // What the menu entries and shortcuts do.
  void openPreferences();
  void openMyWork();
  void askSignOut();
  void showShortcuts();
  void showAbout();
  // Takes the window's keys that nothing focused has used (again when the root moves to
  // another window), and gives the keyboard to the first page when nothing has it.
  void attach(Gtk::Window* window);
  // The shortcuts of the whole window; true when `event` was one.
  bool onKeyPress(GdkEventKey* event);

  // The dialogs while they are shown, for tests.
  Gtk::MessageDialog* signOutQuestion() { return signOutQuestion_.get(); }
  Gtk::CheckButton& forgetCourses() { return forgetCourses_; }
  Gtk::Window* shortcutsWindow() { return shortcuts_.get(); }
  Gtk::AboutDialog* aboutDialog() { return about_.get(); }

 private:
  void addMenuButton(Page& page);
  void installActions();
  void releaseActions();
  // Runs `what` on the page shown, unless the progress cover holds it.
  void onTopPage(bool (Page::*what)());
  void quit();
  void openMenu();
  void onSignOutAnswer(int response);
  Task<void> signOut(bool forgetCourses);

  AppContext& context_;
  Gtk::Widget& root_;
  Glib::RefPtr<Gio::SimpleActionGroup> appActions_;
  Glib::RefPtr<Gio::SimpleActionGroup> windowActions_;
  Glib::RefPtr<Gtk::Application> application_;
  std::unique_ptr<Gtk::MessageDialog> signOutQuestion_;
  Gtk::CheckButton forgetCourses_{_(kForgetCourses)};
  std::unique_ptr<Gtk::Window> shortcuts_;
  std::unique_ptr<Gtk::AboutDialog> about_;
  Gtk::Window* window_ = nullptr;
  sigc::connection windowKeys_;
  sigc::connection firstFocus_;
  Lifetime lifetime_;
};

}  // namespace gradeloom
