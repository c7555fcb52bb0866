/*
 * Connects menu entries and window keys to two action groups, "app" for quit and about and "win"
 * for the rest. attach() installs the groups on the current window, and installActions() also
 * hands the keys to the application when there is one; otherwise onKeyPress() looks each key up in
 * kShortcuts and activates the action itself. Reload, find, enlarge and undo go to the page on top
 * of the navigator, while the other actions open a page, a dialog or the menu. The constructor
 * hooks the navigator so that each page pushed afterwards gets its own menu button, so the menu
 * must exist before the first page is pushed.
 */
#include "app/app_menu.h"

#include <array>
#include <string_view>
#include <vector>

#include "app/gradeloom_home_page.h"
#include "app/platform/translation.h"
#include "app/views/my_work_page.h"
#include "app/views/server_prefs_view.h"
#include "app/widgets/navigator.h"
#include "app/widgets/toast.h"
#include "app/widgets/widget_lookup.h"

namespace gradeloom {

namespace {

// addMenuButton() gives each button this widget name and openMenu() searches by it, so both must
// keep using the same constant.
constexpr const char* kMenuButtonName = "primary-menu";

// Every action that has keys, the first of them shown beside its menu entry.
struct Shortcut {
  // The part before the dot picks the action group, the rest is the name registered in the
  // constructor. A name registered nowhere would take the key and do nothing.
  const char* action;
  // Unused places are null because the array is filled from the front, so each loop over it has to
  // skip null.
  std::array<const char*, 3> accels;
};
constexpr Shortcut kShortcuts[] = {
    {"app.quit", {"<Primary>q"}},
    {"win.preferences", {"<Primary>comma"}},
    {"win.show-help-overlay", {"<Primary>question", "<Primary>F1", "<Primary>slash"}},
    {"win.reload", {"<Primary>r"}},
    {"win.find", {"<Primary>f"}},
    {"win.undo", {"<Primary>z"}},
    {"win.enlarge", {"<Primary>e"}},
    {"win.menu", {"F10"}},
};

// The shortcut `event` presses; Shift is not told apart (Ctrl+? is Ctrl+Shift+/ on many
// keyboards).
const Shortcut* shortcutOf(const GdkEventKey* event) {
  // The default mask leaves out lock keys, so Ctrl+R still matches with Num Lock or Caps Lock on.
  const auto mask = gtk_accelerator_get_default_mod_mask() & ~GDK_SHIFT_MASK;
  // With Shift or Caps Lock the key value arrives as a capital: R is lowered to r here, as the
  // parsed key is below.
  const guint pressed = gdk_keyval_to_lower(event->keyval);
  for (const Shortcut& shortcut : kShortcuts)
    for (const char* accel : shortcut.accels) {
      if (!accel) continue;
      guint key = 0;
      GdkModifierType modifiers{};
      gtk_accelerator_parse(accel, &key, &modifiers);
      // Both sides are masked alike. Ctrl+Shift+/ on a US keyboard arrives as "question" with
      // Control and Shift; Shift drops out and it equals the first key of win.show-help-overlay.
      // Without the mask on the event, lock keys and mouse buttons held down would spoil the
      // comparison.
      if (gdk_keyval_to_lower(key) == pressed &&
          (event->state & mask) == (static_cast<guint>(modifiers) & mask))
        return &shortcut;
    }
  return nullptr;
}

// The "accel" attribute only makes the menu show the key; pressing it works through
// installActions() or onKeyPress(). An action without an entry in kShortcuts, such as win.my-work,
// gets a plain item.
Glib::RefPtr<Gio::MenuItem> menuItem(const char* label, const char* action) {
  auto item = Gio::MenuItem::create(label, action);
  for (const Shortcut& shortcut : kShortcuts)
    if (std::string_view(shortcut.action) == action && shortcut.accels[0])
      item->set_attribute_value("accel", Glib::Variant<Glib::ustring>::create(shortcut.accels[0]));
  return item;
}

// Every shortcut of the window, as the shortcuts window lists them.
// The shortcuts window's entries, in its two groups.
struct ShortcutHelp {
  // Alternatives for one title are separated by spaces, in the syntax GtkShortcutsShortcut reads.
  const char* accelerator;
  const char* title;
};
struct ShortcutHelpGroup {
  const char* title;
  std::vector<ShortcutHelp> entries;
};
// Kept by hand apart from kShortcuts: a key added there works without appearing here. Titles are
// only marked for translation, since this table is built before any lookup; shortcutsUi()
// translates them.
const ShortcutHelpGroup kShortcutHelp[] = {
    {N_("General"),
     {{"<ctrl>r", N_("Reload what the page shows")},
      {"<ctrl>f", N_("Find students or groups by name (Escape empties it)")},
      {"F10", N_("Open the main menu")},
      {"<ctrl>question <ctrl>F1", N_("Keyboard shortcuts")},
      {"<ctrl>z", N_("Undo the course's last change")},
      {"<ctrl>e", N_("Enlarge the course's panel with the focus, or show all four again")},
      {"<ctrl>comma", N_("Preferences")},
      {"<ctrl>q", N_("Quit")}}},
    {N_("Moving around"),
     {{"<alt>Left Escape", N_("Back")},
      {"Tab <shift>Tab", N_("Next or previous control")},
      {"Up Down", N_("Move in a list or between choices")},
      {"Return space", N_("Open a row, press a button, make a choice")},
      {"plus minus", N_("Expand or collapse a row with children")}}},
};

// Needed for accelerators as well as titles: the angle brackets around "ctrl" would otherwise be
// read as XML tags and the builder would reject the text. GLib allocates the escaped copy, so it
// is freed after being copied into the result.
std::string escaped(const char* text) {
  gchar* escaped = g_markup_escape_text(text, -1);
  std::string result = escaped;
  g_free(escaped);
  return result;
}

// The shortcuts window as GtkBuilder text, its titles in the user's language.
std::string shortcutsUi() {
  // Section, groups and entries each set "visible" because GTK 3 widgets start hidden and
  // showShortcuts() calls show(), which does not reach children.
  std::string ui =
      "<interface><object class=\"GtkShortcutsWindow\" id=\"shortcuts\">"
      "<property name=\"modal\">1</property><child><object class=\"GtkShortcutsSection\">"
      "<property name=\"visible\">1</property>"
      "<property name=\"section-name\">shortcuts</property>";
  for (const ShortcutHelpGroup& group : kShortcutHelp) {
    ui +=
        "<child><object class=\"GtkShortcutsGroup\"><property name=\"visible\">1</property>"
        "<property name=\"title\">" +
        escaped(_(group.title)) + "</property>";
    for (const ShortcutHelp& entry : group.entries)
      ui +=
          "<child><object class=\"GtkShortcutsShortcut\">"
          "<property name=\"visible\">1</property><property name=\"accelerator\">" +
          escaped(entry.accelerator) + "</property><property name=\"title\">" +
          escaped(_(entry.title)) + "</property></object></child>";
    ui += "</object></child>";
  }
  // Closes, in order, the section, its child element, the window and the interface left open by
  // the first string.
  return ui + "</object></child></object></interface>";
}

}  // namespace

AppMenu::AppMenu(AppContext& context, Gtk::Widget& root)
    : context_(context),
      root_(root),
      appActions_(Gio::SimpleActionGroup::create()),
      windowActions_(Gio::SimpleActionGroup::create()) {
  appActions_->add_action("quit", sigc::mem_fun(*this, &AppMenu::quit));
  appActions_->add_action("about", sigc::mem_fun(*this, &AppMenu::showAbout));
  windowActions_->add_action("preferences", sigc::mem_fun(*this, &AppMenu::openPreferences));
  windowActions_->add_action("my-work", sigc::mem_fun(*this, &AppMenu::openMyWork));
  windowActions_->add_action("sign-out", sigc::mem_fun(*this, &AppMenu::askSignOut));
  windowActions_->add_action("show-help-overlay", sigc::mem_fun(*this, &AppMenu::showShortcuts));
  windowActions_->add_action("reload", [this] { onTopPage(&Page::reload); });
  windowActions_->add_action("find", [this] { onTopPage(&Page::find); });
  windowActions_->add_action("enlarge", [this] { onTopPage(&Page::enlarge); });
  windowActions_->add_action("undo", [this] {
    // The key is the window's before a focused text field sees it: Ctrl+Z typed in a field
    // (out of habit, to take back typing) never takes back a change of the course.
    Gtk::Widget* focus = window_ ? window_->get_focus() : nullptr;
    if (focus && (GTK_IS_EDITABLE(focus->gobj()) || GTK_IS_TEXT_VIEW(focus->gobj()))) return;
    onTopPage(&Page::undo);
  });
  windowActions_->add_action("menu", sigc::mem_fun(*this, &AppMenu::openMenu));
  // The function holds a bare pointer to this menu, so the destructor has to clear it.
  context_.navigator.onPush = [this](Page& page) { addMenuButton(page); };
  lifetime_.keep(context_.state().onTokenRefused([this] {
    // On the settings screen the user is entering a token already, and it says its own check.
    Page* top = context_.navigator.top();
    // With no page on the stack the cast gives null, and the message goes to the toast below.
    if (dynamic_cast<ServerPrefsView*>(top)) return;
    // A course page keeps saying it until the user acts; elsewhere it is a message.
    if (top &&
        top->tellLasting(_(kTokenRefused), _(kOpenPreferences), [this] { openPreferences(); }))
      return;
    context_.toast.showUrgent(_(kTokenRefused), 10, _(kOpenPreferences),
                              [this] { openPreferences(); });
  }));
}

// attach(nullptr) drops the key and idle handlers and takes the actions off the window and
// application, which could otherwise still call into a destroyed menu.
AppMenu::~AppMenu() {
  attach(nullptr);
  context_.navigator.onPush = nullptr;
}

void AppMenu::attach(Gtk::Window* window) {
  // The root reports every change of its hierarchy, so the same window can come again; installing
  // twice is avoided here.
  if (window == window_) return;
  windowKeys_.disconnect();
  firstFocus_.disconnect();
  // Must run before window_ changes, because it takes the actions off the window that window_
  // still names.
  releaseActions();
  window_ = window;
  if (!window_) return;
  installActions();
  // After the focused widget and its parents had the key (they come first), so that a
  // window without a focused widget still has its shortcuts.
  windowKeys_ = window_->signal_key_press_event().connect(
      [this](GdkEventKey* event) {
        // Shortcuts come before the back key. For the back key, goBack() decides whether the key
        // counts as used.
        if (onKeyPress(event)) return true;
        Page* top = context_.navigator.top();
        return Page::isBackKey(event) && top && top->is_sensitive() && top->goBack();
      },
      true);
  // Waits for the main loop to be idle, so focus set in the meantime is respected. The connection
  // is kept so that a move to another window cancels a pending run.
  firstFocus_ = Glib::signal_idle().connect([this] {
    if (window_ && !window_->get_focus() && context_.navigator.top())
      context_.navigator.top()->child_focus(Gtk::DIR_TAB_FORWARD);
    // False removes the idle handler after its single run.
    return false;
  });
}

// The window's actions are the window's "win" group (in place of an application window's
// own); the application's join the application when the window has one, so that the desktop
// and its accelerators know them, and the window's "app" group otherwise.
void AppMenu::installActions() {
  gtk_widget_insert_action_group(GTK_WIDGET(window_->gobj()), "win",
                                 G_ACTION_GROUP(windowActions_->gobj()));
  // The reference is kept so that releaseActions() undoes the work on this same application, even
  // if the window's application has changed since.
  application_ = window_->get_application();
  if (!application_) {
    gtk_widget_insert_action_group(GTK_WIDGET(window_->gobj()), "app",
                                   G_ACTION_GROUP(appActions_->gobj()));
    return;
  }
  // The application receives the same action objects that appActions_ holds, so a key, a menu
  // entry and the desktop all reach one handler.
  for (const char* name : {"quit", "about"})
    application_->add_action(appActions_->lookup_action(name));
  for (const Shortcut& shortcut : kShortcuts) {
    std::vector<Glib::ustring> accels;
    for (const char* accel : shortcut.accels)
      if (accel) accels.emplace_back(accel);
    application_->set_accels_for_action(shortcut.action, accels);
  }
}

// Undoes installActions() step by step; application_ tells which of its two branches ran and is
// therefore reset last. Does nothing before the first window.
void AppMenu::releaseActions() {
  if (!window_) return;
  gtk_widget_insert_action_group(GTK_WIDGET(window_->gobj()), "win", nullptr);
  if (application_) {
    for (const char* name : {"quit", "about"}) application_->remove_action(name);
    for (const Shortcut& shortcut : kShortcuts)
      application_->unset_accels_for_action(shortcut.action);
  } else {
    gtk_widget_insert_action_group(GTK_WIDGET(window_->gobj()), "app", nullptr);
  }
  application_.reset();
}

void AppMenu::onTopPage(bool (Page::*what)()) {
  Page* top = context_.navigator.top();
  // is_sensitive() also counts the parents, and this matters: Gradeloom makes the navigator
  // insensitive during progress, not the page. The page's result is dropped, so the key counts as
  // used either way.
  if (top && top->is_sensitive()) (top->*what)();
}

void AppMenu::quit() {
  // Through the window's closing, so that unsaved changes are asked about.
  if (Gtk::Window* window = window_) window->close();
}

void AppMenu::openMenu() {
  Page* top = context_.navigator.top();
  if (!top) return;
  // The search starts at the top page because pages further down the stack have a button of the
  // same name.
  auto found = findAll(*top, kMenuButtonName);
  if (auto* button = found.empty() ? nullptr : dynamic_cast<Gtk::MenuButton*>(found.front()))
    button->set_active(true);
}

// Builds a new button and menu for each page, since a widget can have only one parent. Nothing is
// connected here: the "win." and "app." names are resolved through the window the button ends up
// in.
void AppMenu::addMenuButton(Page& page) {
  auto menu = Gio::Menu::create();
  auto work = Gio::Menu::create();
  work->append_item(menuItem(_("My Work"), "win.my-work"));
  auto account = Gio::Menu::create();
  account->append_item(menuItem(_("Preferences"), "win.preferences"));
  account->append_item(menuItem(_("Sign Out"), "win.sign-out"));
  auto help = Gio::Menu::create();
  help->append_item(menuItem(_("Keyboard Shortcuts"), "win.show-help-overlay"));
  help->append_item(menuItem(_("About Gradeloom"), "app.about"));
  menu->append_section(work);
  menu->append_section(account);
  menu->append_section(help);
  auto* button = Gtk::manage(new Gtk::MenuButton());
  button->set_name(kMenuButtonName);
  button->set_image_from_icon_name("open-menu-symbolic", Gtk::ICON_SIZE_BUTTON);
  button->set_tooltip_text(_("Main Menu"));
  button->get_accessible()->set_name(_("Main menu"));
  button->set_relief(Gtk::RELIEF_NONE);
  // A menu rather than a popover: GTK 3's popover menus do not show accelerators.
  button->set_use_popover(false);
  button->set_menu_model(menu);
  // The menu's right edge under the button's: it opens towards the window's inside, not past
  // its right edge.
  if (Gtk::Menu* popup = button->get_popup()) popup->set_halign(Gtk::ALIGN_END);
  page.addMenuToTitleBar(*button);
}

void AppMenu::openMyWork() {
  // Only the top is checked, so a My Work page lying under another page does not stop a second one
  // from being pushed.
  if (dynamic_cast<MyWorkPage*>(context_.navigator.top())) return;
  context_.navigator.push(std::make_unique<MyWorkPage>(context_));
}

void AppMenu::openPreferences() {
  if (dynamic_cast<ServerPrefsView*>(context_.navigator.top())) return;
  context_.navigator.push(
      std::make_unique<ServerPrefsView>(context_, ServerPrefsView::Mode::change));
}

void AppMenu::askSignOut() {
  // A second request while the question is open is ignored; the pointer is empty again once an
  // answer has come.
  if (signOutQuestion_) return;
  signOutQuestion_ = std::make_unique<Gtk::MessageDialog>(
      _(kSignOutQuestion), false, Gtk::MESSAGE_QUESTION, Gtk::BUTTONS_NONE, true);
  std::string detail =
      _("The access token is removed from the keyring and the host name is forgotten; "
        "the settings screen then asks for new ones.");
  if (context_.state().hasUnsavedChanges())
    detail += std::string(" ") + _("Grading changes that are not saved yet will not be sent.");
  signOutQuestion_->set_secondary_text(detail);
  if (Gtk::Window* parent = window_) signOutQuestion_->set_transient_for(*parent);
  // The check box is a member reused by each dialog, so a tick from an earlier, cancelled question
  // must be cleared.
  forgetCourses_.set_active(false);
  forgetCourses_.set_name("forget-courses");
  signOutQuestion_->get_message_area()->pack_start(forgetCourses_, Gtk::PACK_SHRINK);
  forgetCourses_.show();
  signOutQuestion_->add_button(_("Cancel"), Gtk::RESPONSE_CANCEL);
  Gtk::Button* confirm = signOutQuestion_->add_button(_("Sign Out"), Gtk::RESPONSE_ACCEPT);
  confirm->get_style_context()->add_class("destructive-action");
  // Return pressed without thinking cancels instead of signing out.
  signOutQuestion_->set_default_response(Gtk::RESPONSE_CANCEL);
  signOutQuestion_->signal_response().connect(sigc::mem_fun(*this, &AppMenu::onSignOutAnswer));
  signOutQuestion_->show();
}

// Only the accept response signs out; closing the dialog or pressing Escape counts as Cancel.
// Moving signOutQuestion_ into the idle function empties it, so askSignOut() can open a new
// dialog; a shared_ptr carries it because the slot must be copyable.
void AppMenu::onSignOutAnswer(int response) {
  const bool forget = forgetCourses_.get_active();
  // Taken out before the dialog is destroyed, so that the member widget is not destroyed with it
  // and can be packed into the next one.
  signOutQuestion_->get_message_area()->remove(forgetCourses_);
  signOutQuestion_->hide();
  // Deleted once its own handler has returned.
  Glib::signal_idle().connect_once(
      [dialog = std::shared_ptr<Gtk::MessageDialog>(std::move(signOutQuestion_))] {});
  if (response == Gtk::RESPONSE_ACCEPT) spawn(signOut(forget));
}

Task<void> AppMenu::signOut(bool forgetCourses) {
  // Taken before the first suspension: the menu may be destroyed while the sign-out runs, and
  // members may then not be touched.
  Lifetime::Token alive = lifetime_.token();
  context_.toast.dismissAll();
  try {
    co_await context_.state().signOut(forgetCourses);
  } catch (...) {
    if (alive)
      context_.toast.show(formatted(_("Signing out did not finish (%s)"),
                                    {describeError(std::current_exception())}),
                          8);
  }
  // Reached after success and after a failure alike, so the settings screen opens in both cases.
  // Popping stops at depth 1, which keeps the home page at the bottom.
  if (!alive) co_return;
  while (context_.navigator.depth() > 1) context_.navigator.pop();
  context_.navigator.push(std::make_unique<ServerPrefsView>(context_));
}

void AppMenu::showShortcuts() {
  // Built at the first use and then kept, so its titles stay in the language of that moment.
  if (!shortcuts_) {
    auto builder = Gtk::Builder::create_from_string(shortcutsUi());
    Gtk::ShortcutsWindow* built = nullptr;
    builder->get_widget("shortcuts", built);
    // A top-level window from a builder belongs to the caller, so the pointer takes it over and it
    // outlives the builder.
    shortcuts_.reset(built);
    shortcuts_->signal_hide().connect([this] {
      if (Gtk::Window* parent = window_) parent->present();
    });
  }
  // Set at each showing, since the menu may have been attached to another window since the last
  // one.
  if (Gtk::Window* parent = window_) shortcuts_->set_transient_for(*parent);
  shortcuts_->show();
  shortcuts_->present();
}

void AppMenu::showAbout() {
  if (!about_) {
    about_ = std::make_unique<Gtk::AboutDialog>();
    about_->set_program_name("Gradeloom");
    about_->set_version(GRADELOOM_VERSION);
    // Looked up in the icon theme, whose search path Gradeloom extends with the assets folder.
    about_->set_logo_icon_name(GRADELOOM_APP_ID);
    about_->set_comments(
        _("Splits grading among a course's teaching staff.\n"
          "Uses the Canvas LMS REST API (v1): users, courses, enrollments, groups, assignment "
          "groups, submissions and the course's files."));
    about_->set_license_type(Gtk::LICENSE_CUSTOM);
    about_->set_license(_("Proprietary software: all rights reserved."));
    // Hides rather than destroys, because the same dialog is shown again next time.
    about_->signal_response().connect([this](int) { about_->hide(); });
  }
  if (Gtk::Window* parent = window_) about_->set_transient_for(*parent);
  about_->show();
  about_->present();
}

// Splits the action at its dot: "app.quit" activates "quit" in appActions_, "win.reload" activates
// "reload" in windowActions_.
bool AppMenu::onKeyPress(GdkEventKey* event) {
  const Shortcut* shortcut = shortcutOf(event);
  if (!shortcut) return false;
  const std::string_view action = shortcut->action;
  const auto dot = action.find('.');
  auto group = action.substr(0, dot) == "app" ? appActions_ : windowActions_;
  group->activate_action(std::string(action.substr(dot + 1)));
  // True even when the action chose to do nothing, for example undo in a text field, so the key is
  // not then tried as a back key.
  return true;
}

}  // namespace gradeloom
