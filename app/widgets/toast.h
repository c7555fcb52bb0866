// A transient message at the bottom of the window.
#pragma once

#include <gtkmm.h>

#include <functional>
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
  // The same with a button that runs `action` (and hides the message).
  void show(const std::string& text, unsigned seconds, const std::string& actionLabel,
            std::function<void()> action);
  // The same, and no ordinary message replaces it while it shows: for what the user must act
  // on, said when a failure's own message may follow it.
  void showUrgent(const std::string& text, unsigned seconds, const std::string& actionLabel,
                  std::function<void()> action);
  Gtk::Button& actionButton() { return action_; }
  bool showing() const { return get_reveal_child(); }
  std::string text() const { return label_.get_text(); }

 private:
  Scheduler& scheduler_;
  sigc::connection hide_;
  Gtk::Box frame_;
  Gtk::Label label_;
  Gtk::Button action_;
  std::function<void()> onAction_;
  bool urgent_ = false;
};

}  // namespace gradeloom
