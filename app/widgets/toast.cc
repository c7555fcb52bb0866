#include "app/widgets/toast.h"

namespace gradeloom {

Toast::Toast(Scheduler& scheduler) : scheduler_(scheduler) {
  set_halign(Gtk::ALIGN_CENTER);
  set_valign(Gtk::ALIGN_END);
  set_transition_type(Gtk::REVEALER_TRANSITION_TYPE_SLIDE_UP);
  set_name("toast");
  // The theme's own notification colours; the shape is the program's.
  frame_.get_style_context()->add_class("app-notification");
  frame_.get_style_context()->add_class("gl-toast");
  label_.set_name("toast-label");
  label_.set_line_wrap(true);
  frame_.pack_start(label_);
  action_.set_name("toast-action");
  action_.set_no_show_all(true);
  action_.signal_clicked().connect([this] {
    auto action = onAction_;
    urgent_ = false;
    set_reveal_child(false);
    if (action) action();
  });
  frame_.set_spacing(12);
  frame_.pack_start(action_, Gtk::PACK_SHRINK);
  add(frame_);
  // A message is announced to screen readers as an alert.
  get_accessible()->set_role(Atk::ROLE_ALERT);
  set_no_show_all(false);
}

void Toast::show(const std::string& text, unsigned seconds) {
  // A message that asks the user to act stays until it is read or its time ends.
  if (urgent_ && showing()) return;
  urgent_ = false;
  onAction_ = nullptr;
  action_.hide();
  label_.set_text(text);
  get_accessible()->set_name(text);
  show_all();
  set_reveal_child(true);
  hide_.disconnect();
  hide_ = scheduler_.once(seconds * 1000, [this] {
    urgent_ = false;
    set_reveal_child(false);
  });
}

void Toast::showUrgent(const std::string& text, unsigned seconds, const std::string& actionLabel,
                       std::function<void()> action) {
  urgent_ = false;
  show(text, seconds, actionLabel, std::move(action));
  urgent_ = true;
}

}  // namespace gradeloom

namespace gradeloom {

void Toast::show(const std::string& text, unsigned seconds, const std::string& actionLabel,
                 std::function<void()> action) {
  if (urgent_ && showing()) return;
  show(text, seconds);
  onAction_ = std::move(action);
  action_.set_label(actionLabel);
  action_.show();
}

}  // namespace gradeloom
