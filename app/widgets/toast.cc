/*
 * Keeps a small stack of timed messages in a revealer, stored oldest first in messages_ and
 * reached from callbacks by id, not by pointer. Each way of showing goes through addMessage(),
 * which renews an equal message or builds a new one and starts its timer. Expiry, the close
 * button, the action and dismissal all end in remove(), which parks the message in closed_ until
 * the main loop is idle. arrange() then sets the order, the accessible name and whether the
 * revealer is open. Ids are not reused, so a late callback finds nothing.
 */
#include "app/widgets/toast.h"

#include <algorithm>

#include "app/platform/translation.h"

namespace gradeloom {

namespace {

// A message whose time ends while it is being read stays this much longer.
constexpr unsigned kReadingGraceMs = 2000;

}  // namespace

struct Toast::Message {
  MessageId id = 0;
  bool urgent = false;
  std::function<void()> onAction;
  sigc::connection timer;
  Gtk::Box frame{Gtk::ORIENTATION_HORIZONTAL, 12};
  Gtk::Label label;
  Gtk::Button action;
  Gtk::Button close;

  // The timer's callback holds the Toast, so it must not outlive the message; this covers
  // destroying the whole Toast too.
  ~Message() { timer.disconnect(); }
};

Toast::Toast(Scheduler& scheduler) : scheduler_(scheduler) {
  set_halign(Gtk::ALIGN_CENTER);
  set_valign(Gtk::ALIGN_END);
  set_transition_type(Gtk::REVEALER_TRANSITION_TYPE_SLIDE_UP);
  set_name("toast");
  set_margin_bottom(12);
  // An event box without a visible window still gets the crossing events but paints no background
  // of its own.
  events_.set_visible_window(false);
  events_.add_events(Gdk::ENTER_NOTIFY_MASK | Gdk::LEAVE_NOTIFY_MASK);
  events_.signal_enter_notify_event().connect([this](GdkEventCrossing*) {
    pointerInside_ = true;
    return false;
  });
  events_.signal_leave_notify_event().connect([this](GdkEventCrossing* event) {
    // Moving onto a button inside is not leaving.
    if (event->detail != GDK_NOTIFY_INFERIOR) pointerInside_ = false;
    return false;
  });
  events_.add(column_);
  Gtk::Revealer::add(events_);
  unused_.set_no_show_all(true);
  // A message is announced to screen readers as an alert.
  get_accessible()->set_role(Atk::ROLE_ALERT);
  show_all();
  set_reveal_child(false);
}

// Each message's timer ends with the message.
Toast::~Toast() { clearClosed_.disconnect(); }

Toast::MessageId Toast::show(const std::string& text, unsigned seconds) {
  return addMessage(text, seconds, false);
}

Toast::MessageId Toast::show(const std::string& text, unsigned seconds,
                             const std::string& actionLabel, std::function<void()> action) {
  // addMessage() may return a message already shown with this text and no action; it then gains
  // this action. If the equal message has an action already, a second message is added.
  const MessageId id = addMessage(text, seconds, false);
  Message& message = *find(id);
  message.onAction = std::move(action);
  message.action.set_label(actionLabel);
  message.action.show();
  return id;
}

Toast::MessageId Toast::showUrgent(const std::string& text, unsigned seconds,
                                   const std::string& actionLabel, std::function<void()> action) {
  const MessageId id = show(text, seconds, actionLabel, std::move(action));
  // Marked only after addMessage() has arranged it as an ordinary message, so the order is worked
  // out again.
  find(id)->urgent = true;
  arrange();
  return id;
}

Toast::MessageId Toast::addMessage(const std::string& text, unsigned seconds, bool urgent) {
  // The same words again (a failure said at each retry): one message, its time renewed.
  for (auto& shown : messages_)
    if (shown->label.get_text() == text && !shown->onAction) {
      startTimer(*shown, seconds * 1000);
      return shown->id;
    }
  // messages_ is in order of arrival, so the first match is the oldest: with an Undo, then plain
  // B, then plain C shown, B goes.
  if (messages_.size() >= kMostShown) {
    // The oldest ordinary message without an action makes room (an Undo is not lost to a
    // passing remark), else the oldest ordinary one, else the oldest of all.
    auto oldest = std::find_if(messages_.begin(), messages_.end(), [](const auto& message) {
      return !message->urgent && !message->onAction;
    });
    if (oldest == messages_.end())
      oldest = std::find_if(messages_.begin(), messages_.end(),
                            [](const auto& message) { return !message->urgent; });
    remove((oldest != messages_.end() ? *oldest : messages_.front())->id);
  }
  auto message = std::make_unique<Message>();
  message->id = nextId_++;
  message->urgent = urgent;
  Message& shown = *message;
  shown.frame.get_style_context()->add_class("gl-toast");
  shown.label.set_name("toast-label");
  shown.label.set_line_wrap(true);
  shown.label.set_max_width_chars(60);
  shown.label.set_text(text);
  shown.frame.pack_start(shown.label);
  shown.action.set_name("toast-action");
  // Keeps show_all() below from revealing the button; show() with an action reveals it.
  shown.action.set_no_show_all(true);
  shown.action.signal_clicked().connect([this, id = shown.id] {
    Message* clicked = find(id);
    if (!clicked) return;
    // Copied out before remove(), so the message is gone and its place free when the action runs,
    // which may show another.
    auto action = clicked->onAction;
    remove(id);
    if (action) action();
  });
  shown.frame.pack_start(shown.action, Gtk::PACK_SHRINK);
  shown.close.set_name("toast-close");
  shown.close.set_image_from_icon_name("window-close-symbolic", Gtk::ICON_SIZE_BUTTON);
  shown.close.set_relief(Gtk::RELIEF_NONE);
  shown.close.set_tooltip_text(_("Close"));
  shown.close.get_accessible()->set_name(_("Close message"));
  shown.close.signal_clicked().connect([this, id = shown.id] { remove(id); });
  shown.frame.pack_start(shown.close, Gtk::PACK_SHRINK);
  shown.frame.get_accessible()->set_role(Atk::ROLE_ALERT);
  shown.frame.get_accessible()->set_name(text);
  shown.frame.show_all();
  column_.pack_start(shown.frame, Gtk::PACK_SHRINK);
  startTimer(shown, seconds * 1000);
  // Moving the pointer leaves the Message itself where it is, so `shown` stays valid for the
  // return.
  messages_.push_back(std::move(message));
  arrange();
  return shown.id;
}

void Toast::startTimer(Message& message, unsigned milliseconds) {
  // A renewed message must not still end at its earlier time.
  message.timer.disconnect();
  message.timer = scheduler_.once(milliseconds, [this, id = message.id] { expire(id); });
}

bool Toast::beingRead() const { return pointerInside_ || column_.get_focus_child() != nullptr; }

void Toast::expire(MessageId id) {
  Message* message = find(id);
  if (!message) return;
  // Asked again after each grace period: a 4 s message with the pointer on it at 4 s, gone at 5 s,
  // closes at 6 s.
  if (beingRead()) {
    startTimer(*message, kReadingGraceMs);
    return;
  }
  remove(id);
}

void Toast::setDetail(MessageId id, const std::string& detail) {
  Message* message = find(id);
  if (!message) return;
  message->label.set_tooltip_text(detail);
  message->frame.get_accessible()->set_description(detail);
}

std::string Toast::detailOf(const std::string& text) const {
  for (const auto& message : messages_)
    if (message->label.get_text() == text) return message->label.get_tooltip_text();
  return {};
}

void Toast::dismiss(MessageId id) { remove(id); }

void Toast::dismissAll() {
  std::vector<MessageId> ids;
  // The ids are gathered first because remove() erases from messages_, which would upset a loop
  // over it.
  for (const auto& message : messages_) ids.push_back(message->id);
  for (MessageId id : ids) remove(id);
}

void Toast::remove(MessageId id) {
  auto found = std::find_if(messages_.begin(), messages_.end(),
                            [id](const auto& message) { return message->id == id; });
  if (found == messages_.end()) return;
  (*found)->timer.disconnect();
  column_.remove((*found)->frame);
  closed_.push_back(std::move(*found));
  messages_.erase(found);
  // One idle callback serves all messages closed before it runs; returning false disconnects it,
  // so the next removal schedules a new one.
  if (!clearClosed_.connected())
    clearClosed_ = Glib::signal_idle().connect([this] {
      closed_.clear();
      return false;
    });
  arrange();
}

// The front message sits at the bottom, nearest the window's edge; the others above it.
void Toast::arrange() {
  int position = 0;
  std::vector<Message*> order;
  for (auto& message : messages_) order.push_back(message.get());
  // Stable, so arrival order holds within each group: urgent A, then ordinary B and C, become B,
  // C, A from the top, and A is also what front() returns.
  std::stable_sort(order.begin(), order.end(),
                   [](Message* a, Message* b) { return !a->urgent && b->urgent; });
  for (Message* message : order) column_.reorder_child(message->frame, position++);
  const std::string front = text();
  get_accessible()->set_name(front);
  set_reveal_child(!messages_.empty());
}

Toast::Message* Toast::front() const {
  // Searched from the newest, so of several urgent messages the latest is in front.
  for (auto it = messages_.rbegin(); it != messages_.rend(); ++it)
    if ((*it)->urgent) return it->get();
  return messages_.empty() ? nullptr : messages_.back().get();
}

Toast::Message* Toast::find(MessageId id) const {
  for (const auto& message : messages_)
    if (message->id == id) return message.get();
  return nullptr;
}

std::string Toast::text() const {
  const Message* message = front();
  return message ? message->label.get_text().raw() : std::string();
}

Gtk::Button& Toast::actionButton() {
  Message* message = front();
  return message ? message->action : unused_;
}

Gtk::Button& Toast::closeButton() {
  Message* message = front();
  return message ? message->close : unused_;
}

Gtk::Button* Toast::actionButtonOf(const std::string& text) {
  for (auto& message : messages_)
    if (message->label.get_text() == text) return &message->action;
  return nullptr;
}

std::vector<std::string> Toast::texts() const {
  std::vector<std::string> shown;
  // An urgent front message may be older than others, so it is put first and skipped in the walk
  // from the newest.
  if (const Message* first = front()) shown.push_back(first->label.get_text());
  for (auto it = messages_.rbegin(); it != messages_.rend(); ++it)
    if (it->get() != front()) shown.push_back((*it)->label.get_text());
  return shown;
}

}  // namespace gradeloom
