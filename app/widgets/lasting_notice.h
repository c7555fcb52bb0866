// A state that lasts until it is resolved or dismissed (the shared file was deleted, Canvas
// refused the token), said in a bar at the top of a page with the action that resolves it and
// a close button.
#pragma once

#include <gtkmm.h>

#include <functional>
#include <string>

namespace gradeloom {

class LastingNotice : public Gtk::InfoBar {
 public:
  LastingNotice();
  // Shows `text` with a button `actionLabel` that runs `action`; `dismissed` runs when the
  // close button hides it. Replaces what the bar said before.
  void tell(Gtk::MessageType type, const std::string& text, const std::string& actionLabel,
            std::function<void()> action, std::function<void()> dismissed = nullptr);
  void clear();

  bool telling() const { return get_visible(); }
  std::string text() const { return label_.get_text(); }
  Gtk::Button& actionButton() { return action_; }

 private:
  Gtk::Label label_;
  Gtk::Button action_;
  std::function<void()> onAction_;
  std::function<void()> onDismissed_;
};

}  // namespace gradeloom
