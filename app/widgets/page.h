// A full page of the window: a title bar (with a back control on every page but the first)
// above a body.
#pragma once

#include <gtkmm.h>

#include <functional>
#include <string>

namespace gradeloom {

class Page : public Gtk::Box {
 public:
  // `onBack` is called by the back control; without it the page has none.
  Page(const std::string& title, std::function<void()> onBack);

  std::string title() const { return title_.get_text(); }
  // Places the page's content under the title bar.
  void setBody(Gtk::Widget& body);
  Gtk::Button* backButton() { return onBack_ ? &back_ : nullptr; }
  Gtk::Widget& titleBar() { return titleBar_; }
  Gtk::Widget& titleLabel() { return title_; }
  // Places `widget` at the title bar's end (the window's menu).
  void addToTitleBarEnd(Gtk::Widget& widget) { titleBar_.pack_end(widget, Gtk::PACK_SHRINK); }
  // The window's menu button: at the very end, outside the page's own title-bar buttons,
  // whenever it is added.
  void addMenuToTitleBar(Gtk::Widget& widget) {
    titleBar_.pack_end(widget, Gtk::PACK_SHRINK);
    titleBar_.reorder_child(widget, 0);
  }
  // Gives the keyboard to the page's first control when the page is shown.
  virtual void focusFirst() { child_focus(Gtk::DIR_TAB_FORWARD); }
  // Loads again what the page shows, as its reload control does; false when it has none.
  virtual bool reload() { return false; }
  // Puts the keyboard in the page's search field; false when it has none.
  virtual bool find() { return false; }
  // Gives the panel with the focus the whole page, or shows all panels again; false when the
  // page has no panels.
  virtual bool enlarge() { return false; }
  // Takes back the last change of this run in the page's course; false when the page shows
  // no course.
  virtual bool undo() { return false; }
  // Says a state that lasts until resolved or dismissed, with the action that resolves it, in
  // the page's bar; false when the page has none.
  virtual bool tellLasting(const std::string& /*text*/, const std::string& /*actionLabel*/,
                           std::function<void()> /*action*/) {
    return false;
  }
  // Goes back as the back control does; false on the first page.
  bool goBack();
  // Escape or Alt+Left.
  static bool isBackKey(const GdkEventKey* event);
  // Called when the page leaves the stack, before it is deleted: stop timers and fetches here.
  virtual void closed() {}

 private:
  bool onKeyPress(GdkEventKey* event);

  std::function<void()> onBack_;
  Gtk::Box titleBar_{Gtk::ORIENTATION_HORIZONTAL, 6};
  Gtk::Button back_;
  Gtk::Label title_;
};

}  // namespace gradeloom
