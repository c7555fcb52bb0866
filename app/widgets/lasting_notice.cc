/*
 * Holds one message with its two callbacks; a press on either button empties and hides the bar
 * before running the matching callback, while clear() called from outside runs neither.
 */
#include "app/widgets/lasting_notice.h"

namespace gradeloom {

LastingNotice::LastingNotice() {
  set_name("lasting-notice");
  set_show_close_button(true);
  label_.set_line_wrap(true);
  label_.set_xalign(0.0f);
  label_.set_name("lasting-notice-text");
  if (auto* content = dynamic_cast<Gtk::Container*>(get_content_area())) content->add(label_);
  action_.set_name("lasting-notice-action");
  add_action_widget(action_, Gtk::RESPONSE_ACCEPT);
  signal_response().connect([this](int response) {
    // Hidden first: the action may tell something new.
    auto action = onAction_;
    auto dismissed = onDismissed_;
    clear();
    if (response == Gtk::RESPONSE_ACCEPT && action) action();
    if (response == Gtk::RESPONSE_CLOSE && dismissed) dismissed();
  });
  // A parent's show_all() skips a widget marked no-show-all together with its children, so the
  // label and button are shown here by hand; otherwise tell() would bring up an empty bar.
  label_.show();
  action_.show();
  set_no_show_all(true);
  hide();
}

void LastingNotice::tell(Gtk::MessageType type, const std::string& text,
                         const std::string& actionLabel, std::function<void()> action,
                         std::function<void()> dismissed) {
  set_message_type(type);
  label_.set_text(text);
  action_.set_label(actionLabel);
  get_accessible()->set_name(text);
  onAction_ = std::move(action);
  onDismissed_ = std::move(dismissed);
  show();
}

void LastingNotice::clear() {
  onAction_ = nullptr;
  onDismissed_ = nullptr;
  hide();
}

}  // namespace gradeloom
