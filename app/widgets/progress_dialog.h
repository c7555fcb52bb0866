// A modal cover over the whole window while a long operation runs: a translucent white layer
// with a headline, a note, a spinner, a line saying what is being fetched, and Cancel.
#pragma once

#include <gtkmm.h>

#include <functional>
#include <string>

#include "app/platform/translation.h"
#include "app/widgets/focus_memory.h"

namespace gradeloom {

class ProgressDialog : public Gtk::EventBox {
 public:
  ProgressDialog();

  // Covers the window and takes the keyboard; `onCancel` runs when Cancel is pressed (the
  // dialog has closed by then).
  void open(const std::string& headline, const std::string& note, std::function<void()> onCancel);
  void setProgress(const std::string& text);
  void close();
  bool isOpen() const { return open_; }
  std::string headline() const { return headline_.get_text(); }
  std::string progressText() const { return progress_.get_text(); }
  Gtk::Button& cancelButton() { return cancel_; }

 private:
  bool open_ = false;
  // Where the keyboard was before the cover took it: it goes back there when the cover closes.
  FocusMemory focusBefore_;
  std::function<void()> onCancel_;
  Gtk::Box box_{Gtk::ORIENTATION_VERTICAL, 12};
  Gtk::Label headline_;
  Gtk::Label note_;
  Gtk::Spinner spinner_;
  Gtk::Label progress_;
  Gtk::Button cancel_{_("Cancel")};
};

}  // namespace gradeloom
