// Keeps the window from closing silently while grading changes are not on the server yet:
// closing then asks whether to wait for them (the window closes by itself once they are saved,
// and a message says so with "Keep Open" to stop waiting) or to quit anyway.
#pragma once

#include <gtkmm.h>

#include <memory>

#include "app/platform/translation.h"
#include "app/state/server_info.h"
#include "app/widgets/toast.h"

namespace gradeloom {

class UnsavedChangesGuard : public sigc::trackable {
 public:
  static constexpr const char* kQuestion = N_("Some grading changes are not saved yet");
  static constexpr const char* kWait = N_("Wait");
  static constexpr const char* kQuitAnyway = N_("Quit Anyway");
  static constexpr const char* kClosingWhenSaved =
      N_("The window closes once the grading changes are saved");
  static constexpr const char* kKeepOpen = N_("Keep Open");

  UnsavedChangesGuard(ServerInfoNotifier& state, Toast& toast);
  ~UnsavedChangesGuard();

  // Watches this window's closing (again when the root moves to another window).
  void attach(Gtk::Window* window);

  // The question while it is shown, for tests.
  Gtk::MessageDialog* question() { return question_.get(); }

 private:
  bool onDeleteEvent(GdkEventAny* event);
  void onAnswer(int response);
  void onStateChanged();

  ServerInfoNotifier& state_;
  Toast& toast_;
  Toast::MessageId waitMessage_ = 0;
  Gtk::Window* window_ = nullptr;
  sigc::connection deleteEvent_;
  sigc::connection stateChanged_;
  std::unique_ptr<Gtk::MessageDialog> question_;
  bool waiting_ = false;
  bool quitting_ = false;
};

}  // namespace gradeloom
