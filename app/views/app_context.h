// What every screen reaches through the application root: the one state object (created at
// the first lookup), the page stack, the bottom message, the progress cover, timers, the changes
// that can be taken back and the assets folder.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "app/platform/scheduler.h"
#include "app/state/server_info.h"

namespace gradeloom {

class Navigator;
class ProgressDialog;
class Toast;
class UndoHistory;

// Owns the state object; creates it at the first lookup. Letting go of it waits for its
// requests in flight to end.
class StateHolder {
 public:
  StateHolder() = default;
  ~StateHolder() { ServerInfoNotifier::retire(std::move(state_)); }
  StateHolder(const StateHolder&) = delete;
  StateHolder& operator=(const StateHolder&) = delete;
  ServerInfoNotifier& state() {
    if (!state_) state_ = std::make_unique<ServerInfoNotifier>();
    return *state_;
  }

 private:
  std::unique_ptr<ServerInfoNotifier> state_;
};

struct AppContext {
  StateHolder& holder;
  Navigator& navigator;
  Toast& toast;
  ProgressDialog& progress;
  Scheduler& scheduler;
  UndoHistory& undoHistory;
  std::string assetsDir;
  // The present time, as the screens see it (tests set their own).
  std::function<DateTime()> now = &DateTime::now;

  ServerInfoNotifier& state() { return holder.state(); }
  std::string asset(const std::string& name) const { return assetsDir + "/" + name; }
};

}  // namespace gradeloom
