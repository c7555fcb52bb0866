#include "app/widgets/focus_memory.h"

namespace gradeloom {

void FocusMemory::remember(Gtk::Widget& inside) {
  auto* window = dynamic_cast<Gtk::Window*>(inside.get_toplevel());
  Gtk::Widget* focus = window ? window->get_focus() : nullptr;
  const bool within = focus && (focus == &inside || focus->is_ancestor(inside));
  g_weak_ref_set(&ref_, within ? focus->gobj() : nullptr);
}

void FocusMemory::restore(Gtk::Widget& inside) {
  GtkWidget* widget = GTK_WIDGET(g_weak_ref_get(&ref_));
  g_weak_ref_set(&ref_, nullptr);
  if (!widget) return;
  if ((widget == inside.gobj() || gtk_widget_is_ancestor(widget, inside.gobj())) &&
      gtk_widget_get_mapped(widget) && gtk_widget_is_sensitive(widget))
    gtk_widget_grab_focus(widget);
  g_object_unref(widget);
}

}  // namespace gradeloom
