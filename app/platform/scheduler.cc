/*
 * Each timer is a heap record with a one-slot signal, handed to a GLib timeout source that owns
 * it. The caller gets only the connection to that slot: disconnecting it empties the signal, and
 * the source removes itself at its next tick.
 */
#include "app/platform/scheduler.h"

#include <glib.h>

namespace gradeloom {

namespace {

struct Timer {
  sigc::signal<void()> fire;
  bool repeat;
};

gboolean onTimeout(gpointer data) {
  auto* timer = static_cast<Timer*>(data);
  // A disconnected timer has no slot left: its source goes away at its next tick.
  if (timer->fire.empty()) return G_SOURCE_REMOVE;
  timer->fire.emit();
  // Looked at again after the emit, since the action may have disconnected its own timer.
  return timer->repeat && !timer->fire.empty() ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
}

sigc::connection start(unsigned milliseconds, const sigc::slot<void()>& action, bool repeat) {
  auto* timer = new Timer{{}, repeat};
  sigc::connection connection = timer->fire.connect(action);
  // GLib calls the last argument when the source is removed, the one place where the record is
  // freed.
  g_timeout_add_full(G_PRIORITY_DEFAULT, milliseconds, onTimeout, timer,
                     [](gpointer data) { delete static_cast<Timer*>(data); });
  return connection;
}

}  // namespace

sigc::connection MainLoopScheduler::once(unsigned milliseconds, const sigc::slot<void()>& action) {
  return start(milliseconds, action, false);
}

sigc::connection MainLoopScheduler::every(unsigned milliseconds, const sigc::slot<void()>& action) {
  return start(milliseconds, action, true);
}

std::int64_t MainLoopScheduler::nowUs() const { return g_get_monotonic_time(); }

}  // namespace gradeloom
