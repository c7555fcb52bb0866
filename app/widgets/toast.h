// The messages at the bottom of the window. Each stays for its seconds (longer while the
// pointer or the keyboard is on the messages), has a close button and may have one action;
// a new message joins those shown instead of replacing them, so an Undo keeps its time.
#pragma once

#include <gtkmm.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/platform/scheduler.h"

namespace gradeloom {

class Toast : public Gtk::Revealer {
 public:
  using MessageId = std::uint64_t;
  // At most this many messages show at once; a newer one takes the place of the oldest,
  // the oldest without an action first.
  static constexpr std::size_t kMostShown = 3;

  explicit Toast(Scheduler& scheduler);
  ~Toast() override;

  // Shows `text` for `seconds`. The same text shown again renews its time instead.
  MessageId show(const std::string& text, unsigned seconds = 4);
  // The same with a button that runs `action` (and closes the message).
  MessageId show(const std::string& text, unsigned seconds, const std::string& actionLabel,
                 std::function<void()> action);
  // The same, in front of ordinary messages: for what the user must act on, said when a
  // failure's own message may follow it.
  MessageId showUrgent(const std::string& text, unsigned seconds, const std::string& actionLabel,
                       std::function<void()> action);
  // More about the message, in its tooltip and for screen readers (a file's whole path).
  void setDetail(MessageId id, const std::string& detail);
  // The detail of the message that says `text` (empty when none).
  std::string detailOf(const std::string& text) const;
  // Closes the message if it still shows.
  void dismiss(MessageId id);
  // Closes every message (another account's are not for the next one).
  void dismissAll();

  bool showing() const { return !messages_.empty(); }
  // Whether the message `id` still shows.
  bool shows(MessageId id) const { return find(id) != nullptr; }
  // The message in front (urgent ones first, then the newest), and its buttons; an unused
  // hidden button when nothing shows.
  std::string text() const;
  Gtk::Button& actionButton();
  Gtk::Button& closeButton();
  // Every message shown, front first.
  std::vector<std::string> texts() const;
  // The action button of the message that says `text` (null when none shows).
  Gtk::Button* actionButtonOf(const std::string& text);
  // Whether the pointer or the keyboard is on the messages: they stay while it is.
  bool beingRead() const;

 private:
  struct Message;
  Message* front() const;
  Message* find(MessageId id) const;
  MessageId addMessage(const std::string& text, unsigned seconds, bool urgent);
  void startTimer(Message& message, unsigned milliseconds);
  void expire(MessageId id);
  void remove(MessageId id);
  void arrange();

  Scheduler& scheduler_;
  Gtk::EventBox events_;
  Gtk::Box column_{Gtk::ORIENTATION_VERTICAL, 6};
  std::vector<std::unique_ptr<Message>> messages_;
  // Closed messages wait for the main loop's next turn: a button's own press may close them.
  std::vector<std::unique_ptr<Message>> closed_;
  sigc::connection clearClosed_;
  Gtk::Button unused_;
  MessageId nextId_ = 1;
  bool pointerInside_ = false;
};

}  // namespace gradeloom
