// The server settings screen: the Canvas host name and API token, checked against the server.
#pragma once

#include <gtkmm.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/platform/lifetime.h"
#include "app/platform/translation.h"
#include "app/views/app_context.h"
#include "app/widgets/page.h"
#include "app/widgets/scaled_picture.h"

namespace gradeloom {

class Toast;

// What the screen keeps between builds, private to its source file.
struct ServerPrefsFormState;

class ServerPrefsForm : public Gtk::Box {
 public:
  // first: the settings asked for at the start (stored, then checked); change: opened from the
  // menu while signed in (checked first, stored only when Canvas accepts them, the token field
  // left empty to keep the stored token).
  enum class Mode { first, change };
  static constexpr const char* kFailureMessage = N_("Either hostname or token is incorrect!");
  static constexpr const char* kNotStoredMessage =
      N_("The settings could not be saved and will be asked for again at the next start");

  // `close` closes the screen after a successful check.
  static constexpr const char* kTokenKept =
      N_("A token is stored. Leave the field empty to keep it, or paste a new one.");
  static constexpr const char* kRefusedMessage =
      N_("Canvas did not accept this host name and token; the stored settings stay");
  // Told apart from a refusal: nothing answered (no such host, no connection, TLS).
  static constexpr const char* kUnreachableMessage = N_("Canvas could not be reached");

  ServerPrefsForm(AppContext& context, std::function<void()> close, Mode mode = Mode::first);
  ~ServerPrefsForm() override;

  // The Submit action: validate, save, store and check.
  void submit();
  // Asked when the values sign in another account (another host or user) while changes of
  // the current one are not sent yet; nothing while no such question is open.
  Gtk::MessageDialog* switchQuestion() { return switchQuestion_.get(); }
  // Whether Canvas is being asked about the values (Submit waits meanwhile).
  bool checking() const { return checking_.get_visible(); }
  // Opened from the menu: the notification of long-waiting work, applied as it changes.
  Gtk::Switch& nudgeSwitch() { return nudgeSwitch_; }
  Gtk::SpinButton& nudgeDays() { return nudgeDays_; }
  Gtk::Widget& notificationSettings() { return nudgeGroup_; }
  Gtk::Button& submitButton() { return submit_; }
  void focusFirst() { host_.grab_focus(); }

 private:
  bool validate();
  void save();
  static Task<void> check(ServerInfoNotifier& state, Lifetime::Token alive, ServerPrefsForm* form);
  // The menu's way: Canvas accepts the values before anything is stored.
  static Task<void> checkThenStore(ServerInfoNotifier& state, Lifetime::Token alive,
                                   ServerPrefsForm* form);
  // Stores the values (setPrefs); a failure is shown, since it would lose them at exit.
  static Task<void> store(ServerInfoNotifier& state, std::optional<std::string> hostname,
                          std::optional<std::string> token, Toast& toast);
  // Another account signs in: what this computer keeps of the previous one goes first, then
  // `user` is the signed-in user and the values are stored.
  struct Account {
    std::string hostname;
    std::string token;
    User user;
  };
  static Task<void> switchAccount(ServerInfoNotifier& state, Account account, Toast& toast);
  void askToSwitch(Account account, std::size_t unsent, const std::string& previousHost);
  void onSwitchAnswer(int response);
  void addField(Gtk::Label& label, Gtk::Entry& entry, Gtk::Label& error, const char* name);
  void addNudgeSettings();
  // Submit is disabled and turns while Canvas is asked.
  void showChecking(bool checking);
  // What a failed check tells: why Canvas could not be reached, or `refused`.
  void tellCheckFailed(const std::exception_ptr& failure, const char* refused, int seconds);

  AppContext& context_;
  std::function<void()> close_;
  const Mode mode_;
  std::unique_ptr<ServerPrefsFormState> screenState_;
  Gtk::Box fields_{Gtk::ORIENTATION_VERTICAL, 6};
  Gtk::Label hostLabel_{_("Canvas server hostname")};
  Gtk::Entry host_;
  Gtk::Label hostError_;
  Gtk::Label tokenLabel_{_("Canvas API token")};
  Gtk::Entry token_;
  Gtk::Label tokenError_;
  Gtk::Label tokenKept_{_(kTokenKept)};
  Gtk::Box nudgeGroup_{Gtk::ORIENTATION_VERTICAL, 6};
  Gtk::Label nudgeHeading_{_("Notifications")};
  Gtk::Label nudgeAtOnce_{_("Changes here apply at once.")};
  Gtk::Switch nudgeSwitch_;
  Gtk::Label nudgeText_{_("Tell me when work in my queue has waited more than")};
  Gtk::SpinButton nudgeDays_;
  Gtk::Label nudgeUnit_{_("days")};
  Gtk::Box pictures_{Gtk::ORIENTATION_HORIZONTAL, 12};
  ScaledPicture dashboard_;
  ScaledPicture settings_;
  ScaledPicture tokenPicture_;
  Gtk::Button submit_;
  Gtk::Box submitContent_{Gtk::ORIENTATION_HORIZONTAL, 6};
  Gtk::Spinner checking_;
  Gtk::Label submitLabel_{_("Submit")};
  std::unique_ptr<Gtk::MessageDialog> switchQuestion_;
  std::optional<Account> switching_;
  Lifetime lifetime_;
};

class ServerPrefsView : public Page {
 public:
  using Mode = ServerPrefsForm::Mode;
  explicit ServerPrefsView(AppContext& context, Mode mode = Mode::first);

  ServerPrefsForm& form() { return form_; }
  void focusFirst() override { form_.focusFirst(); }

 private:
  ServerPrefsForm form_;
};

}  // namespace gradeloom
