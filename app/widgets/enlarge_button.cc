/*
 * Builds a flat icon button and switches its icon, tooltip and accessible name together between
 * enlarging and restoring.
 */
#include "app/widgets/enlarge_button.h"

#include "app/platform/translation.h"

namespace gradeloom {

EnlargeButton::EnlargeButton() {
  set_relief(Gtk::RELIEF_NONE);
  set_valign(Gtk::ALIGN_CENTER);
  set_name("enlarge-panel");
  // `enlarged_` starts true, so this call gets past the early return and sets the first icon and
  // words.
  showEnlarged(false);
}

void EnlargeButton::showEnlarged(bool enlarged) {
  if (enlarged == enlarged_) return;
  enlarged_ = enlarged;
  set_image_from_icon_name(enlarged ? "view-restore-symbolic" : "view-fullscreen-symbolic",
                           Gtk::ICON_SIZE_BUTTON);
  set_tooltip_text(enlarged ? _("Show all panels (Ctrl+E)") : _("Enlarge this panel (Ctrl+E)"));
  get_accessible()->set_name(enlarged ? _("Show all panels") : _("Enlarge this panel"));
}

}  // namespace gradeloom
