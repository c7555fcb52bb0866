// Remembers which widget had the keyboard focus, without keeping it alive, so that the focus can
// go back to it (after a page or a cover that took it has gone).
#pragma once

#include <gtkmm.h>

namespace gradeloom {

class FocusMemory {
 public:
  FocusMemory() { g_weak_ref_init(&ref_, nullptr); }
  ~FocusMemory() { g_weak_ref_clear(&ref_); }
  FocusMemory(const FocusMemory&) = delete;
  FocusMemory& operator=(const FocusMemory&) = delete;

  // Remembers the focus widget of `inside`'s window when it lies within `inside`; forgets
  // otherwise.
  void remember(Gtk::Widget& inside);
  // Gives the remembered widget the focus again when it still exists and is shown within
  // `inside` (a rebuild may have replaced it meanwhile); then forgets it.
  void restore(Gtk::Widget& inside);

 private:
  GWeakRef ref_;
};

}  // namespace gradeloom
