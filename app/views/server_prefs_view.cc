/*
 * Shows the host name and token fields, asks Canvas about them and stores them, and handles the
 * change to another account. submit leads the way: validate, then save, which copies the fields
 * into screenState_, then one of two paths by mode. The first mode stores and checks side by side;
 * the change mode checks first and stores only what was accepted. The waiting is done in static
 * tasks that hold a Lifetime token and test it after a wait before they touch the form. store and
 * switchAccount get no form at all, so they can finish after the screen has closed. The
 * notification settings bypass this path and apply at once.
 */
#include "app/views/server_prefs_view.h"

#include "app/platform/errors.h"
#include "app/platform/translation.h"
#include "app/views/rows/canvas_host.h"
#include "app/widgets/navigator.h"
#include "app/widgets/toast.h"

namespace gradeloom {

// The form's own values: filled only by the save step, never while the user types.
struct ServerPrefsFormState {
  std::optional<std::string> hostname;
  std::optional<std::string> token;
};

// The order of the pack_start calls is the order on the screen. The pictures alone are packed to
// expand, so they take the height that is left over.
ServerPrefsForm::ServerPrefsForm(AppContext& context, std::function<void()> close, Mode mode)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 6),
      context_(context),
      close_(std::move(close)),
      mode_(mode),
      screenState_(std::make_unique<ServerPrefsFormState>()),
      dashboard_(context.asset("canvas_dash.png"), _("Canvas dashboard")),
      settings_(context.asset("canvas_settings.png"), _("Canvas settings page")),
      tokenPicture_(context.asset("canvas_token.png"), _("Where a Canvas token is made")) {
  set_border_width(24);
  // The fields keep a readable width in the middle of a wide window.
  fields_.set_halign(Gtk::ALIGN_CENTER);
  fields_.set_size_request(640, -1);
  pack_start(fields_, Gtk::PACK_SHRINK);
  ServerInfoNotifier& state = context_.state();

  host_.set_text(state.hostname.value_or(""));
  host_.set_placeholder_text(_("canvas.example.edu"));
  addField(hostLabel_, host_, hostError_, "hostname");

  // A stored token is never shown again once signed in.
  if (mode_ == Mode::first) token_.set_text(state.token.value_or(""));
  token_.set_placeholder_text(_("paste token here"));
  token_.set_visibility(false);
  token_.set_input_purpose(Gtk::INPUT_PURPOSE_PASSWORD);
  addField(tokenLabel_, token_, tokenError_, "token");
  if (mode_ == Mode::change && state.token) {
    tokenKept_.set_name("token-kept");
    tokenKept_.set_xalign(0.0f);
    tokenKept_.set_line_wrap(true);
    // The same words as the visible note, for screen readers. validate leaves them in place while
    // an empty field keeps the stored token.
    token_.get_accessible()->set_description(_(kTokenKept));
    fields_.pack_start(tokenKept_, Gtk::PACK_SHRINK);
  }

  pictures_.set_homogeneous(true);
  pictures_.set_margin_top(12);
  pictures_.set_margin_bottom(12);
  for (ScaledPicture* picture : {&dashboard_, &settings_, &tokenPicture_})
    pictures_.pack_start(*picture, Gtk::PACK_EXPAND_WIDGET);
  pack_start(pictures_, Gtk::PACK_EXPAND_WIDGET);

  submit_.set_name("submit-button");
  submitContent_.pack_start(checking_, Gtk::PACK_SHRINK);
  submitContent_.pack_start(submitLabel_, Gtk::PACK_SHRINK);
  submitContent_.set_halign(Gtk::ALIGN_CENTER);
  checking_.set_name("checking");
  // Keeps a show_all on the window from revealing the spinner. checking() reads its visibility, so
  // it would otherwise report a check that is not running.
  checking_.set_no_show_all(true);
  submit_.add(submitContent_);
  // The button holds a box instead of a plain label, so its accessible name is given by hand.
  submit_.get_accessible()->set_name(_("Submit"));
  submit_.get_style_context()->add_class("suggested-action");
  submit_.set_halign(Gtk::ALIGN_CENTER);
  submit_.signal_clicked().connect(sigc::mem_fun(*this, &ServerPrefsForm::submit));
  pack_start(submit_, Gtk::PACK_SHRINK);
  if (mode_ == Mode::change) {
    addNudgeSettings();
    pack_start(nudgeGroup_, Gtk::PACK_SHRINK);
  }

  // Enter in either field submits, as the button does.
  host_.signal_activate().connect(sigc::mem_fun(*this, &ServerPrefsForm::submit));
  token_.signal_activate().connect(sigc::mem_fun(*this, &ServerPrefsForm::submit));
}

// Defined here, where ServerPrefsFormState is complete: the unique_ptr to it could not be
// destroyed from the header.
ServerPrefsForm::~ServerPrefsForm() = default;

void ServerPrefsForm::addNudgeSettings() {
  // Apart from the form above it: these apply at once, without its Submit.
  nudgeGroup_.set_halign(Gtk::ALIGN_CENTER);
  nudgeGroup_.set_size_request(640, -1);
  nudgeGroup_.set_margin_top(18);
  nudgeGroup_.set_name("notification-settings");
  nudgeGroup_.pack_start(*Gtk::manage(new Gtk::Separator()), Gtk::PACK_SHRINK);
  nudgeHeading_.set_xalign(0.0f);
  nudgeHeading_.set_margin_top(12);
  nudgeHeading_.get_style_context()->add_class("gl-label-large");
  nudgeGroup_.pack_start(nudgeHeading_, Gtk::PACK_SHRINK);
  nudgeAtOnce_.set_xalign(0.0f);
  nudgeAtOnce_.set_line_wrap(true);
  nudgeGroup_.pack_start(nudgeAtOnce_, Gtk::PACK_SHRINK);
  const NudgeSettings& stored = context_.state().nudges;
  // The stored values are filled in before the signals are connected below, so that showing them
  // does not store them again.
  nudgeSwitch_.set_active(stored.enabled);
  nudgeSwitch_.set_valign(Gtk::ALIGN_CENTER);
  nudgeSwitch_.set_name("nudge-switch");
  nudgeSwitch_.get_accessible()->set_name(_("Notify of long-waiting work"));
  // The range goes before the value, since a spin button clamps a value to the range it has at
  // that moment.
  nudgeDays_.set_range(1, NudgeSettings::kMaxDays);
  nudgeDays_.set_increments(1, 7);
  nudgeDays_.set_value(stored.afterDays);
  nudgeDays_.set_name("nudge-days");
  nudgeDays_.get_accessible()->set_name(_("Days of waiting"));
  nudgeText_.set_mnemonic_widget(nudgeDays_);
  auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
  row->pack_start(nudgeSwitch_, Gtk::PACK_SHRINK);
  row->pack_start(nudgeText_, Gtk::PACK_SHRINK);
  row->pack_start(nudgeDays_, Gtk::PACK_SHRINK);
  row->pack_start(nudgeUnit_, Gtk::PACK_SHRINK);
  nudgeGroup_.pack_start(*row, Gtk::PACK_SHRINK);
  // Sends both values whichever one changed. Switched off, the days field is greyed out but its
  // number is still stored.
  auto apply = [this] {
    nudgeDays_.set_sensitive(nudgeSwitch_.get_active());
    spawn(context_.state().setNudges(
        NudgeSettings{nudgeSwitch_.get_active(), nudgeDays_.get_value_as_int()}));
  };
  nudgeDays_.set_sensitive(stored.enabled);
  // Applied at once, as a desktop's settings are; the server fields wait for Submit.
  nudgeSwitch_.property_active().signal_changed().connect(apply);
  nudgeDays_.signal_value_changed().connect(apply);
}

// Packs label, entry and error in this order and derives the widget names from `name`: "token"
// gives "token-entry" and "token-error". The error stays hidden, even from show_all, until
// validate shows it.
void ServerPrefsForm::addField(Gtk::Label& label, Gtk::Entry& entry, Gtk::Label& error,
                               const char* name) {
  label.set_xalign(0.0f);
  label.get_style_context()->add_class("gl-label-large");
  label.set_mnemonic_widget(entry);
  entry.set_name(std::string(name) + "-entry");
  entry.get_accessible()->set_name(label.get_text());
  error.set_name(std::string(name) + "-error");
  error.set_xalign(0.0f);
  error.get_style_context()->add_class("gl-error");
  error.set_no_show_all(true);
  fields_.pack_start(label, Gtk::PACK_SHRINK);
  fields_.pack_start(entry, Gtk::PACK_SHRINK);
  fields_.pack_start(error, Gtk::PACK_SHRINK);
}

// Checks both fields even when the first fails, so that both errors show at once. A field that is
// filled again loses its earlier error.
bool ServerPrefsForm::validate() {
  bool valid = true;
  auto check = [&valid](Gtk::Entry& entry, Gtk::Label& error, const char* message) {
    // Blanks are text: nothing is trimmed.
    if (entry.get_text().empty()) {
      error.set_text(message);
      error.show();
      entry.get_accessible()->set_description(message);
      valid = false;
    } else {
      error.hide();
      entry.get_accessible()->set_description("");
    }
  };
  // What will be used is what the field shows.
  host_.set_text(canvasHost(host_.get_text().raw()));
  check(host_, hostError_, _("No hostname provided"));
  // Opened from the menu, an empty field keeps the stored token.
  if (mode_ == Mode::change && context_.state().token && token_.get_text().empty())
    tokenError_.hide();
  else
    check(token_, tokenError_, _("No token provided"));
  return valid;
}

// Needs a validate that succeeded: after it both values are set, which checkThenStore relies on
// when it dereferences them. An empty token field in change mode becomes the stored token here.
void ServerPrefsForm::save() {
  screenState_->hostname = host_.get_text();
  screenState_->token = token_.get_text();
  if (mode_ == Mode::change && screenState_->token->empty())
    screenState_->token = context_.state().token;
}

void ServerPrefsForm::submit() {
  if (!validate()) return;
  save();
  ServerInfoNotifier& state = context_.state();
  showChecking(true);
  if (mode_ == Mode::change) {
    spawn(checkThenStore(state, lifetime_.token(), this));
    return;
  }
  // setPrefs changes the held values before its first wait, so the check below uses them.
  spawn(store(state, screenState_->hostname, screenState_->token, context_.toast));
  spawn(check(state, lifetime_.token(), this));
}

// The strings are taken by value because the task keeps them across its wait, when the form may be
// gone. Failures end here as a toast, so a caller that awaits this carries on normally.
Task<void> ServerPrefsForm::store(ServerInfoNotifier& state, std::optional<std::string> hostname,
                                  std::optional<std::string> token, Toast& toast) {
  try {
    co_await state.setPrefs(std::move(hostname), std::move(token));
  } catch (...) {
    // The values work for this run, but would be gone at the next start: say so.
    toast.show(
        formatted(_("%s (%s)"), {_(kNotStoredMessage), describeError(std::current_exception())}),
        8);
  }
}

Task<void> ServerPrefsForm::check(ServerInfoNotifier& state, Lifetime::Token alive,
                                  ServerPrefsForm* form) {
  bool accepted = false;
  std::exception_ptr failure;
  try {
    accepted = co_await state.checkCredentials();
  } catch (...) {
    // Only kept here: whether it may be shown depends on the form still being there, which is
    // tested next.
    failure = std::current_exception();
  }
  // The screen may have been closed while the check ran.
  if (!alive) co_return;
  form->showChecking(false);
  if (accepted) {
    // The last use of the form, since closing the screen may end it.
    form->close_();
  } else {
    form->tellCheckFailed(failure, _(kFailureMessage), 4);
  }
}

Task<void> ServerPrefsForm::checkThenStore(ServerInfoNotifier& state, Lifetime::Token alive,
                                           ServerPrefsForm* form) {
  // Copied out of the form, which may close during the wait. Nothing is stored yet; userAt gets
  // the values as arguments.
  std::string hostname = *form->screenState_->hostname;
  std::string token = *form->screenState_->token;
  std::optional<User> user;
  std::exception_ptr failure;
  try {
    user = co_await state.userAt(hostname, token);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!alive) co_return;
  form->showChecking(false);
  // No user means a refusal or an exception; `failure` tells tellCheckFailed which.
  if (!user) {
    form->tellCheckFailed(failure, _(kRefusedMessage), 6);
    co_return;
  }
  // Another host, or a token of another user: the previous account's files must go, and its
  // unsent changes with them, which the user agrees to first.
  const std::optional<std::string> previousHost = state.hostname;
  std::optional<UserId> previousUser = state.accountUserId();
  if (!previousUser && state.currentUser) previousUser = state.currentUser->id;
  if (!previousUser && previousHost == hostname && state.token) {
    // Not named yet (an earlier version's settings, Canvas not reached so far): asked now,
    // and when Canvas does not say, the files are not taken as the new user's.
    std::optional<User> before;
    // Asked only for an unchanged host, as a different one already makes it another account. A
    // failure here does not stop the change.
    try {
      before = co_await state.userAt(hostname, *state.token);
    } catch (...) {
      before.reset();
    }
    // A second wait, so the form has to be tested again.
    if (!alive) co_return;
    previousUser = before ? before->id : UserId("");
  }
  // A new token of the same user on the same host is not another account. If the stored user is 7
  // and the token belongs to 9, it is. With no previous host or user known there is nothing to
  // switch from.
  const bool otherAccount =
      (previousHost && *previousHost != hostname) || (previousUser && *previousUser != user->id);
  // Moves the host, token and user away, so it has to come after the comparisons above.
  Account account{std::move(hostname), std::move(token), std::move(*user)};
  // Fetched through the form now, because the form is not used again after close_.
  Toast& toast = form->context_.toast;
  if (otherAccount && state.hasUnsavedChanges()) {
    // The task ends here with the screen still open; onSwitchAnswer goes on from the answer.
    form->askToSwitch(std::move(account), state.unsavedChangeCount(), previousHost.value_or(""));
    co_return;
  }
  form->close_();
  if (otherAccount) {
    co_await switchAccount(state, std::move(account), toast);
    co_return;
  }
  // Same account: forgetAccount is not called, so unsent changes are not dropped on this path.
  state.currentUser = account.user;
  co_await store(state, account.hostname, account.token, toast);
}

// The spinner's visibility is also the state that checking() reports.
void ServerPrefsForm::showChecking(bool checking) {
  submit_.set_sensitive(!checking);
  checking_.set_visible(checking);
  if (checking)
    checking_.start();
  else
    checking_.stop();
}

// Rethrows the failure to sort it by type. With no failure the call ended without an error and the
// answer was no, so `refused` is shown for the given seconds; an HttpError replaces both text and
// time.
void ServerPrefsForm::tellCheckFailed(const std::exception_ptr& failure, const char* refused,
                                      int seconds) {
  std::string message = refused;
  try {
    if (failure) std::rethrow_exception(failure);
  } catch (const HttpError& e) {
    // The reason names the address asked (the host, never the token).
    message = formatted(_("%s: %s"), {_(kUnreachableMessage), e.what()});
    seconds = 8;
  } catch (...) {
  }
  context_.toast.show(message, seconds);
}

void ServerPrefsForm::askToSwitch(Account account, std::size_t unsent,
                                  const std::string& previousHost) {
  // Held in the form until the answer comes, as the dialog is shown without blocking.
  switching_ = std::move(account);
  // Translators: the first piece is "3 changes", the second a Canvas host name.
  const std::string question =
      formatted(_("%s not sent to %s will be lost"),
                {counted(unsent, "%lu change", "%lu changes"), previousHost});
  // The false turns markup off, so that characters such as "&" in the question show as they are;
  // the last argument makes the dialog modal.
  switchQuestion_ = std::make_unique<Gtk::MessageDialog>(question, false, Gtk::MESSAGE_QUESTION,
                                                         Gtk::BUTTONS_NONE, true);
  switchQuestion_->set_secondary_text(
      _("These settings sign in another account. What this computer keeps of the previous "
        "account's courses is removed, and its changes that Canvas has not received yet are not "
        "sent."));
  // get_toplevel returns the outermost widget, which is not a window when the form is not in one,
  // hence the cast.
  if (auto* parent = dynamic_cast<Gtk::Window*>(get_toplevel()))
    switchQuestion_->set_transient_for(*parent);
  switchQuestion_->add_button(_("Cancel"), Gtk::RESPONSE_CANCEL);
  Gtk::Button* confirm = switchQuestion_->add_button(_("Switch Account"), Gtk::RESPONSE_ACCEPT);
  confirm->get_style_context()->add_class("destructive-action");
  // Enter cancels, so losing the unsent changes takes a deliberate choice.
  switchQuestion_->set_default_response(Gtk::RESPONSE_CANCEL);
  switchQuestion_->signal_response().connect(
      sigc::mem_fun(*this, &ServerPrefsForm::onSwitchAnswer));
  switchQuestion_->show();
}

void ServerPrefsForm::onSwitchAnswer(int response) {
  switchQuestion_->hide();
  // Deleted once its own handler has returned.
  Glib::signal_idle().connect_once(
      [dialog = std::shared_ptr<Gtk::MessageDialog>(std::move(switchQuestion_))] {});
  // Emptied whatever the answer, so the new token does not stay in the form after a Cancel.
  std::optional<Account> account = std::exchange(switching_, std::nullopt);
  // Escape or closing the dialog gives a response other than Accept and so counts as Cancel.
  if (response != Gtk::RESPONSE_ACCEPT || !account) return;  // the screen stays open
  // Both references are taken before close_, after which the form and its context_ may no longer
  // be used.
  ServerInfoNotifier& state = context_.state();
  Toast& toast = context_.toast;
  close_();
  spawn(switchAccount(state, std::move(*account), toast));
}

// The order matters: the previous account is forgotten before the new user and values are set. If
// forgetAccount throws, neither is changed here. `account` is held by value, as the form is closed
// by now.
Task<void> ServerPrefsForm::switchAccount(ServerInfoNotifier& state, Account account,
                                          Toast& toast) {
  toast.dismissAll();
  co_await state.forgetAccount();
  state.currentUser = account.user;
  co_await store(state, account.hostname, account.token, toast);
}

// The page's own way out and the form's `close` do the same: they remove this page from the
// navigator. The form calls its one only after Canvas has accepted the values.
ServerPrefsView::ServerPrefsView(AppContext& context, Mode mode)
    : Page(_("Preferences"), [&context, this] { context.navigator.remove(*this); }),
      form_(
          context, [&context, this] { context.navigator.remove(*this); }, mode) {
  setBody(form_);
}

}  // namespace gradeloom
