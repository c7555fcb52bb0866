/*
 * Holds back the closing of a window while changes are unsaved and asks whether to quit anyway or
 * wait. Waiting shows a message and listens to the state until nothing is unsaved, then closes the
 * window. Either way the close comes back through the delete event handler, which lets it pass
 * once quitting was chosen or nothing is unsaved.
 */
#include "app/unsaved_changes_guard.h"

#include "app/platform/translation.h"

namespace gradeloom {

namespace {

// The waiting message stays until the changes are saved or the user stops waiting.
constexpr unsigned kWaitMessageSeconds = 24 * 3600;

}  // namespace

UnsavedChangesGuard::UnsavedChangesGuard(ServerInfoNotifier& state, Toast& toast)
    : state_(state), toast_(toast) {}

// Both connections call into this object, so they must be cut before it goes.
UnsavedChangesGuard::~UnsavedChangesGuard() {
  deleteEvent_.disconnect();
  stateChanged_.disconnect();
}

void UnsavedChangesGuard::attach(Gtk::Window* window) {
  if (window == window_) return;
  deleteEvent_.disconnect();
  window_ = window;
  // The false runs this handler ahead of the default one, so that returning true can stop the
  // close.
  if (window_)
    deleteEvent_ = window_->signal_delete_event().connect(
        sigc::mem_fun(*this, &UnsavedChangesGuard::onDeleteEvent), false);
}

bool UnsavedChangesGuard::onDeleteEvent(GdkEventAny*) {
  if (quitting_ || !state_.hasUnsavedChanges()) return false;
  if (!question_) {
    question_ = std::make_unique<Gtk::MessageDialog>(
        *window_, _(kQuestion), false, Gtk::MESSAGE_QUESTION, Gtk::BUTTONS_NONE, true);
    question_->add_button(_(kQuitAnyway), Gtk::RESPONSE_REJECT);
    question_->add_button(_(kWait), Gtk::RESPONSE_ACCEPT);
    question_->set_default_response(Gtk::RESPONSE_ACCEPT);
    question_->signal_response().connect(sigc::mem_fun(*this, &UnsavedChangesGuard::onAnswer));
  }
  // Set at each showing, since the dialog is reused and the answer may have changed.
  question_->set_secondary_text(
      state_.keepsPendingChanges()
          ? _("Gradeloom keeps trying to send them to Canvas. Wait, and the window closes as soon "
              "as they are saved; quit now, and they are kept on this computer and sent at the "
              "next start.")
          : _("Gradeloom keeps trying to send them to Canvas. Wait, and the window closes as soon "
              "as they are saved; quit now, and they are lost: they could not be kept on this "
              "computer."));
  question_->present();
  return true;
}

void UnsavedChangesGuard::onAnswer(int response) {
  question_->hide();
  if (response == Gtk::RESPONSE_REJECT) {
    // Must be set before close(), which raises the delete event again and would bring the question
    // back.
    quitting_ = true;
    window_->close();
    return;
  }
  if (response != Gtk::RESPONSE_ACCEPT) return;
  waiting_ = true;
  waitMessage_ = toast_.showUrgent(_(kClosingWhenSaved), kWaitMessageSeconds, _(kKeepOpen),
                                   [this] { waiting_ = false; });
  // Choosing to wait a second time must not add a second listener.
  if (!stateChanged_.connected())
    stateChanged_ = state_.addListener(sigc::mem_fun(*this, &UnsavedChangesGuard::onStateChanged));
  // The changes may have been saved while the question stood open, with no later notification to
  // rely on.
  onStateChanged();
}

void UnsavedChangesGuard::onStateChanged() {
  if (!waiting_ || state_.hasUnsavedChanges() || !window_) return;
  waiting_ = false;
  toast_.dismiss(waitMessage_);
  window_->close();
}

}  // namespace gradeloom
