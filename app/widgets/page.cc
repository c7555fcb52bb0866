/*
 * Builds the title bar and leads the back button, the back keys and goBack() to one callback; a
 * page made without that callback gets no button and leaves the keys unhandled.
 */
#include "app/widgets/page.h"

#include "app/platform/translation.h"

namespace gradeloom {

Page::Page(const std::string& title, std::function<void()> onBack)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), onBack_(std::move(onBack)), title_(title) {
  titleBar_.get_style_context()->add_class("gl-title-bar");
  title_.get_style_context()->add_class("gl-title");
  title_.set_xalign(0.0f);
  if (onBack_) {
    back_.set_image_from_icon_name("go-previous-symbolic", Gtk::ICON_SIZE_BUTTON);
    back_.set_tooltip_text(_("Back"));
    back_.get_accessible()->set_name(_("Back"));
    back_.set_relief(Gtk::RELIEF_NONE);
    back_.set_name("back-button");
    back_.signal_clicked().connect([this] { onBack_(); });
    titleBar_.pack_start(back_, Gtk::PACK_SHRINK);
  }
  titleBar_.pack_start(title_, Gtk::PACK_EXPAND_WIDGET);
  pack_start(titleBar_, Gtk::PACK_SHRINK);
  // Escape and Alt+Left go back, like the back control.
  signal_key_press_event().connect(sigc::mem_fun(*this, &Page::onKeyPress), false);
}

void Page::setBody(Gtk::Widget& body) { pack_start(body, Gtk::PACK_EXPAND_WIDGET); }

bool Page::goBack() {
  if (!onBack_) return false;
  // The callback may take this page off its stack, so nothing of the page is read afterwards.
  onBack_();
  return true;
}

bool Page::isBackKey(const GdkEventKey* event) {
  // The mask drops lock keys and mouse buttons: with Num Lock on, Alt+Left still equals
  // GDK_MOD1_MASK, while Ctrl+Alt+Left does not and is no back key.
  const auto modifiers = event->state & gtk_accelerator_get_default_mod_mask();
  if (event->keyval == GDK_KEY_Escape) return modifiers == 0;
  return (event->keyval == GDK_KEY_Left || event->keyval == GDK_KEY_KP_Left) &&
         modifiers == GDK_MOD1_MASK;
}

bool Page::onKeyPress(GdkEventKey* event) { return isBackKey(event) && goBack(); }

}  // namespace gradeloom
