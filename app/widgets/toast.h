// A transient message at the bottom of the window.
#pragma once

#include <gtkmm.h>

#include <string>

#include "app/platform/scheduler.h"

namespace gradeloom {

class Toast : public Gtk::Revealer {
 public:
  explicit Toast(Scheduler& scheduler);
  // The hide timer ends with the toast.
  ~Toast() override { hide_.disconnect(); }
  // Shows `text` for `seconds`, replacing any message shown.
  void show(const std::string& text, unsigned seconds = 4);
  bool showing() const { return get_reveal_child(); }
  std::string text() const { return label_.get_text(); }

 private:
  Scheduler& scheduler_;
  sigc::connection hide_;
  Gtk::Box frame_;
  Gtk::Label label_;
};

}  // namespace gradeloom
