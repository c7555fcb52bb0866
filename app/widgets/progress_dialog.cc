/*
 * Builds the cover's widgets once and reuses them for each operation. open() sets the texts,
 * stores the callback, saves the focus and starts the spinner; close() undoes this and drops the
 * callback. The Cancel button and Escape share one path, which closes before it calls back.
 */
#include "app/widgets/progress_dialog.h"

namespace gradeloom {

ProgressDialog::ProgressDialog() {
  set_name("progress-dialog");
  get_style_context()->add_class("gl-progress-cover");
  get_accessible()->set_role(Atk::ROLE_DIALOG);
  headline_.get_style_context()->add_class("gl-headline");
  note_.get_style_context()->add_class("gl-label-large");
  progress_.set_name("progress-text");
  spinner_.set_size_request(48, 48);
  cancel_.set_halign(Gtk::ALIGN_CENTER);
  cancel_.set_name("progress-cancel");
  box_.set_halign(Gtk::ALIGN_CENTER);
  box_.set_valign(Gtk::ALIGN_CENTER);
  for (Gtk::Widget* child :
       std::initializer_list<Gtk::Widget*>{&headline_, &note_, &spinner_, &progress_, &cancel_})
    box_.pack_start(*child, Gtk::PACK_SHRINK);
  add(box_);
  cancel_.signal_clicked().connect([this] {
    // Taken out first because close() clears onCancel_; running it last lets it open the dialog
    // again.
    auto onCancel = std::move(onCancel_);
    close();
    if (onCancel) onCancel();
  });
  signal_key_press_event().connect(
      [this](GdkEventKey* event) {
        if (event->keyval != GDK_KEY_Escape) return false;
        cancel_.clicked();
        return true;
      },
      false);
  // A show_all() on a parent must not uncover it, so open() shows the box and its children itself.
  set_no_show_all(true);
}

void ProgressDialog::open(const std::string& headline, const std::string& note,
                          std::function<void()> onCancel) {
  headline_.set_text(headline);
  note_.set_text(note);
  progress_.set_text("");
  get_accessible()->set_name(headline);
  onCancel_ = std::move(onCancel);
  // Opening again while open keeps the first saved focus, which would otherwise become the Cancel
  // button.
  if (!open_ && get_toplevel()) focusBefore_.remember(*get_toplevel());
  open_ = true;
  box_.show_all();
  show();
  spinner_.start();
  cancel_.grab_focus();
}

void ProgressDialog::setProgress(const std::string& text) { progress_.set_text(text); }

void ProgressDialog::close() {
  open_ = false;
  onCancel_ = nullptr;
  spinner_.stop();
  hide();
  if (get_toplevel()) focusBefore_.restore(*get_toplevel());
}

}  // namespace gradeloom
