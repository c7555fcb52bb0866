#include "app/widgets/toast.h"

namespace gradeloom {

Toast::Toast(Scheduler& scheduler) : scheduler_(scheduler) {
  set_halign(Gtk::ALIGN_CENTER);
  set_valign(Gtk::ALIGN_END);
  set_transition_type(Gtk::REVEALER_TRANSITION_TYPE_SLIDE_UP);
  set_name("toast");
  frame_.get_style_context()->add_class("gl-toast");
  label_.set_name("toast-label");
  label_.set_line_wrap(true);
  frame_.pack_start(label_);
  add(frame_);
  // A message is announced to screen readers as an alert.
  get_accessible()->set_role(Atk::ROLE_ALERT);
  set_no_show_all(false);
}

void Toast::show(const std::string& text, unsigned seconds) {
  label_.set_text(text);
  get_accessible()->set_name(text);
  show_all();
  set_reveal_child(true);
  hide_.disconnect();
  hide_ = scheduler_.once(seconds * 1000, [this] { set_reveal_child(false); });
}

}  // namespace gradeloom
