// The server settings screen: the Canvas host name and API token, checked against the server.
#pragma once

#include <gtkmm.h>

#include <functional>
#include <memory>
#include <string>

#include "app/app_context.h"
#include "app/widgets/page.h"
#include "app/widgets/scaled_picture.h"

namespace gradeloom {

class Toast;

class ServerPrefsForm : public Gtk::Box {
 public:
  static constexpr const char* kFailureMessage = "Either hostname or token is incorrect!";
  static constexpr const char* kNotStoredMessage =
      "The settings could not be saved and will be asked for again at the next start";

  // `close` closes the screen after a successful check.
  ServerPrefsForm(AppContext& context, std::function<void()> close);
  ~ServerPrefsForm() override;

  // The Submit action: validate, save, store and check.
  void submit();

 private:
  struct State;
  bool validate();
  void save();
  static Task<void> check(ServerInfoNotifier& state, std::weak_ptr<State> alive,
                          ServerPrefsForm* form);
  // Stores the values (setPrefs); a failure is shown, since it would lose them at exit.
  static Task<void> store(ServerInfoNotifier& state, std::optional<std::string> hostname,
                          std::optional<std::string> token, Toast& toast);
  void addField(Gtk::Label& label, Gtk::Entry& entry, Gtk::Label& error, const char* name);

  AppContext& context_;
  std::function<void()> close_;
  std::shared_ptr<State> state_;
  Gtk::Box fields_{Gtk::ORIENTATION_VERTICAL, 6};
  Gtk::Label hostLabel_{"Canvas server hostname"};
  Gtk::Entry host_;
  Gtk::Label hostError_;
  Gtk::Label tokenLabel_{"Canvas API token"};
  Gtk::Entry token_;
  Gtk::Label tokenError_;
  Gtk::Box pictures_{Gtk::ORIENTATION_HORIZONTAL, 12};
  ScaledPicture dashboard_;
  ScaledPicture settings_;
  ScaledPicture tokenPicture_;
  Gtk::Button submit_{"Submit"};
};

class ServerPrefsView : public Page {
 public:
  explicit ServerPrefsView(AppContext& context);

  ServerPrefsForm& form() { return form_; }

 private:
  ServerPrefsForm form_;
};

}  // namespace gradeloom
