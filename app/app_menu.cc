#include "app/app_menu.h"

#include "app/gradeloom_home_page.h"
#include "app/views/server_prefs_view.h"
#include "app/widgets/navigator.h"
#include "app/widgets/toast.h"
#include "app/widgets/widget_lookup.h"

namespace gradeloom {

namespace {

constexpr const char* kMenuButtonName = "primary-menu";

// Every shortcut of the window, as the shortcuts window lists them.
constexpr const char* kShortcutsUi = R"ui(<interface>
  <object class="GtkShortcutsWindow" id="shortcuts">
    <property name="modal">1</property>
    <child>
      <object class="GtkShortcutsSection">
        <property name="visible">1</property>
        <property name="section-name">shortcuts</property>
        <child>
          <object class="GtkShortcutsGroup">
            <property name="visible">1</property>
            <property name="title">General</property>
            <child><object class="GtkShortcutsShortcut"><property name="visible">1</property>
              <property name="accelerator">&lt;ctrl&gt;r</property>
              <property name="title">Reload what the page shows</property></object></child>
            <child><object class="GtkShortcutsShortcut"><property name="visible">1</property>
              <property name="accelerator">&lt;ctrl&gt;f</property>
              <property name="title">Find students or groups by name (Escape empties it)</property></object></child>
            <child><object class="GtkShortcutsShortcut"><property name="visible">1</property>
              <property name="accelerator">F10</property>
              <property name="title">Open the main menu</property></object></child>
            <child><object class="GtkShortcutsShortcut"><property name="visible">1</property>
              <property name="accelerator">&lt;ctrl&gt;question &lt;ctrl&gt;F1</property>
              <property name="title">Keyboard shortcuts</property></object></child>
            <child><object class="GtkShortcutsShortcut"><property name="visible">1</property>
              <property name="accelerator">&lt;ctrl&gt;q</property>
              <property name="title">Quit</property></object></child>
          </object>
        </child>
        <child>
          <object class="GtkShortcutsGroup">
            <property name="visible">1</property>
            <property name="title">Moving around</property>
            <child><object class="GtkShortcutsShortcut"><property name="visible">1</property>
              <property name="accelerator">&lt;alt&gt;Left Escape</property>
              <property name="title">Back</property></object></child>
            <child><object class="GtkShortcutsShortcut"><property name="visible">1</property>
              <property name="accelerator">Tab &lt;shift&gt;Tab</property>
              <property name="title">Next or previous control</property></object></child>
            <child><object class="GtkShortcutsShortcut"><property name="visible">1</property>
              <property name="accelerator">Up Down</property>
              <property name="title">Move in a list or between choices</property></object></child>
            <child><object class="GtkShortcutsShortcut"><property name="visible">1</property>
              <property name="accelerator">Return space</property>
              <property name="title">Open a row, press a button, make a choice</property></object></child>
            <child><object class="GtkShortcutsShortcut"><property name="visible">1</property>
              <property name="accelerator">plus minus</property>
              <property name="title">Expand or collapse a row with children</property></object></child>
          </object>
        </child>
      </object>
    </child>
  </object>
</interface>)ui";

}  // namespace

AppMenu::AppMenu(AppContext& context, Gtk::Widget& root)
    : context_(context), root_(root), actions_(Gio::SimpleActionGroup::create()) {
  actions_->add_action("preferences", sigc::mem_fun(*this, &AppMenu::openPreferences));
  actions_->add_action("sign-out", sigc::mem_fun(*this, &AppMenu::askSignOut));
  actions_->add_action("shortcuts", sigc::mem_fun(*this, &AppMenu::showShortcuts));
  actions_->add_action("about", sigc::mem_fun(*this, &AppMenu::showAbout));
  root_.insert_action_group("gl", actions_);
  context_.navigator.onPush = [this](Page& page) { addMenuButton(page); };
  lifetime_.keep(context_.state().onTokenRefused([this] {
    // On the settings screen the user is entering a token already, and it says its own check.
    if (dynamic_cast<ServerPrefsView*>(context_.navigator.top())) return;
    context_.toast.showUrgent(kTokenRefused, 10, "Open Preferences", [this] { openPreferences(); });
  }));
}

AppMenu::~AppMenu() {
  windowKeys_.disconnect();
  firstFocus_.disconnect();
  context_.navigator.onPush = nullptr;
}

void AppMenu::attach(Gtk::Window* window) {
  if (window == window_) return;
  windowKeys_.disconnect();
  firstFocus_.disconnect();
  window_ = window;
  if (!window_) return;
  // After the focused widget and its parents had the key (they come first), so that a
  // window without a focused widget still has its shortcuts.
  windowKeys_ = window_->signal_key_press_event().connect(
      [this](GdkEventKey* event) {
        if (onKeyPress(event)) return true;
        Page* top = context_.navigator.top();
        return Page::isBackKey(event) && top && top->is_sensitive() && top->goBack();
      },
      true);
  firstFocus_ = Glib::signal_idle().connect([this] {
    if (window_ && !window_->get_focus() && context_.navigator.top())
      context_.navigator.top()->child_focus(Gtk::DIR_TAB_FORWARD);
    return false;
  });
}

void AppMenu::addMenuButton(Page& page) {
  auto menu = Gio::Menu::create();
  auto account = Gio::Menu::create();
  account->append("Preferences", "gl.preferences");
  account->append("Sign Out", "gl.sign-out");
  auto help = Gio::Menu::create();
  help->append("Keyboard Shortcuts", "gl.shortcuts");
  help->append("About Gradeloom", "gl.about");
  menu->append_section(account);
  menu->append_section(help);
  auto* button = Gtk::manage(new Gtk::MenuButton());
  button->set_name(kMenuButtonName);
  button->set_image_from_icon_name("open-menu-symbolic", Gtk::ICON_SIZE_BUTTON);
  button->set_tooltip_text("Main Menu");
  button->get_accessible()->set_name("Main menu");
  button->set_relief(Gtk::RELIEF_NONE);
  button->set_menu_model(menu);
  page.addMenuToTitleBar(*button);
}

void AppMenu::openPreferences() {
  if (dynamic_cast<ServerPrefsView*>(context_.navigator.top())) return;
  context_.navigator.push(
      std::make_unique<ServerPrefsView>(context_, ServerPrefsView::Mode::change));
}

void AppMenu::askSignOut() {
  if (signOutQuestion_) return;
  signOutQuestion_ = std::make_unique<Gtk::MessageDialog>(
      kSignOutQuestion, false, Gtk::MESSAGE_QUESTION, Gtk::BUTTONS_NONE, true);
  std::string detail =
      "The access token is removed from the keyring and the host name is forgotten; "
      "the settings screen then asks for new ones.";
  if (context_.state().hasUnsavedChanges())
    detail += " Grading changes that are not saved yet will not be sent.";
  signOutQuestion_->set_secondary_text(detail);
  if (Gtk::Window* parent = window_) signOutQuestion_->set_transient_for(*parent);
  forgetCourses_.set_active(false);
  forgetCourses_.set_name("forget-courses");
  signOutQuestion_->get_message_area()->pack_start(forgetCourses_, Gtk::PACK_SHRINK);
  forgetCourses_.show();
  signOutQuestion_->add_button("Cancel", Gtk::RESPONSE_CANCEL);
  Gtk::Button* confirm = signOutQuestion_->add_button("Sign Out", Gtk::RESPONSE_ACCEPT);
  confirm->get_style_context()->add_class("destructive-action");
  signOutQuestion_->set_default_response(Gtk::RESPONSE_CANCEL);
  signOutQuestion_->signal_response().connect(sigc::mem_fun(*this, &AppMenu::onSignOutAnswer));
  signOutQuestion_->show();
}

void AppMenu::onSignOutAnswer(int response) {
  const bool forget = forgetCourses_.get_active();
  signOutQuestion_->get_message_area()->remove(forgetCourses_);
  signOutQuestion_->hide();
  // Deleted once its own handler has returned.
  Glib::signal_idle().connect_once(
      [dialog = std::shared_ptr<Gtk::MessageDialog>(std::move(signOutQuestion_))] {});
  if (response == Gtk::RESPONSE_ACCEPT) spawn(signOut(forget));
}

Task<void> AppMenu::signOut(bool forgetCourses) {
  Lifetime::Token alive = lifetime_.token();
  try {
    co_await context_.state().signOut(forgetCourses);
  } catch (...) {
    if (alive)
      context_.toast.show(
          "Signing out did not finish (" + describeError(std::current_exception()) + ")", 8);
  }
  if (!alive) co_return;
  while (context_.navigator.depth() > 1) context_.navigator.pop();
  context_.navigator.push(std::make_unique<ServerPrefsView>(context_));
}

void AppMenu::showShortcuts() {
  if (!shortcuts_) {
    auto builder = Gtk::Builder::create_from_string(kShortcutsUi);
    Gtk::ShortcutsWindow* built = nullptr;
    builder->get_widget("shortcuts", built);
    shortcuts_.reset(built);
    shortcuts_->signal_hide().connect([this] {
      if (Gtk::Window* parent = window_) parent->present();
    });
  }
  if (Gtk::Window* parent = window_) shortcuts_->set_transient_for(*parent);
  shortcuts_->show();
  shortcuts_->present();
}

void AppMenu::showAbout() {
  if (!about_) {
    about_ = std::make_unique<Gtk::AboutDialog>();
    about_->set_program_name("Gradeloom");
    about_->set_version(GRADELOOM_VERSION);
    about_->set_logo_icon_name(GRADELOOM_APP_ID);
    about_->set_comments(
        "Splits grading among a course's teaching staff.\n"
        "Uses the Canvas LMS REST API (v1): users, courses, enrollments, groups, assignment "
        "groups, submissions and the course's files.");
    about_->set_license_type(Gtk::LICENSE_CUSTOM);
    about_->set_license("Proprietary software: all rights reserved.");
    about_->signal_response().connect([this](int) { about_->hide(); });
  }
  if (Gtk::Window* parent = window_) about_->set_transient_for(*parent);
  about_->show();
  about_->present();
}

bool AppMenu::onKeyPress(GdkEventKey* event) {
  const auto modifiers = event->state & gtk_accelerator_get_default_mod_mask();
  const bool ctrl = (modifiers & GDK_CONTROL_MASK) != 0;
  const guint key = gdk_keyval_to_lower(event->keyval);
  Page* top = context_.navigator.top();
  if (ctrl && key == GDK_KEY_r) {
    if (top && top->is_sensitive()) top->reload();
    return true;
  }
  if (ctrl && key == GDK_KEY_f) {
    if (top && top->is_sensitive()) top->find();
    return true;
  }
  if (ctrl && key == GDK_KEY_q) {
    // Through the window's closing, so that unsaved changes are asked about.
    if (Gtk::Window* parent = window_) parent->close();
    return true;
  }
  if (ctrl && (key == GDK_KEY_question || key == GDK_KEY_F1 || key == GDK_KEY_slash)) {
    showShortcuts();
    return true;
  }
  if (key == GDK_KEY_F10 && modifiers == 0 && top) {
    auto found = findAll(*top, kMenuButtonName);
    if (auto* button = found.empty() ? nullptr : dynamic_cast<Gtk::MenuButton*>(found.front()))
      button->set_active(true);
    return true;
  }
  return false;
}

}  // namespace gradeloom
