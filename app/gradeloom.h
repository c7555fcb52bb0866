// The application root: owns the state object, the page stack with the home page at its
// bottom, and the bottom message, and installs the program's style.
#pragma once

#include <gtkmm.h>

#include <memory>
#include <string>

#include "app/app_menu.h"
#include "app/platform/scheduler.h"
#include "app/queue_nudger.h"
#include "app/unsaved_changes_guard.h"
#include "app/views/app_context.h"
#include "app/views/undo_message.h"
#include "app/widgets/navigator.h"
#include "app/widgets/progress_dialog.h"
#include "app/widgets/toast.h"

namespace gradeloom {

class Gradeloom : public Gtk::Overlay {
 public:
  static constexpr const char* kTitle = "Gradeloom";

  Gradeloom(std::string assetsDir, std::unique_ptr<Scheduler> scheduler);
  ~Gradeloom() override;

  AppContext& context() { return context_; }
  Navigator& navigator() { return navigator_; }
  Toast& toast() { return toast_; }
  ProgressDialog& progress() { return progress_; }
  UnsavedChangesGuard& unsavedChangesGuard() { return closeGuard_; }
  AppMenu& menu() { return *menu_; }
  QueueNudger& nudger() { return *nudger_; }

 private:
  // Declared first: destroyed last, after every screen that refers to it.
  StateHolder holder_;
  std::unique_ptr<Scheduler> scheduler_;
  // Before the pages: they may use both until their last moment.
  ProgressDialog progress_;
  Toast toast_;
  UndoHistory undoHistory_;
  Navigator navigator_;
  AppContext context_;
  UnsavedChangesGuard closeGuard_;
  std::unique_ptr<AppMenu> menu_;
  std::unique_ptr<QueueNudger> nudger_;
};

}  // namespace gradeloom
