/*
 * Holds a weak reference to the focus widget from remember to restore, which uses it once and only
 * inside the given container.
 */
#include "app/widgets/focus_memory.h"

#include "app/platform/gobject_ptr.h"

namespace gradeloom {

void FocusMemory::remember(Gtk::Widget& inside) {
  auto* window = dynamic_cast<Gtk::Window*>(inside.get_toplevel());
  Gtk::Widget* focus = window ? window->get_focus() : nullptr;
  const bool within = focus && (focus == &inside || focus->is_ancestor(inside));
  g_weak_ref_set(&ref_, within ? focus->gobj() : nullptr);
}

void FocusMemory::restore(Gtk::Widget& inside) {
  // g_weak_ref_get returns a strong reference, so the widget stays alive while grabbing the focus
  // runs other handlers.
  GObjectPtr<GtkWidget> held(GTK_WIDGET(g_weak_ref_get(&ref_)));
  g_weak_ref_set(&ref_, nullptr);
  GtkWidget* widget = held.get();
  if (!widget) return;
  if ((widget == inside.gobj() || gtk_widget_is_ancestor(widget, inside.gobj())) &&
      gtk_widget_get_mapped(widget) && gtk_widget_is_sensitive(widget))
    gtk_widget_grab_focus(widget);
}

}  // namespace gradeloom
