// What the event being handled is, for handlers that must tell the keyboard from the pointer.
#pragma once

#include <gtk/gtk.h>

#include <initializer_list>

namespace gradeloom {

// Whether the event being handled is a key press (of one of `keys`, when any are given).
inline bool duringKeyPress(std::initializer_list<guint> keys = {}) {
  GdkEvent* event = gtk_get_current_event();
  if (!event) return false;
  bool match = event->type == GDK_KEY_PRESS;
  if (match && keys.size() > 0) {
    match = false;
    for (guint key : keys) match = match || event->key.keyval == key;
  }
  gdk_event_free(event);
  return match;
}

}  // namespace gradeloom
