/*
 * Adds an action interface with one action, "activate", to GTK's list-row accessible and makes a
 * row class use it. offerActivateAction sets the accessible type on the row's class; GTK creates
 * that accessible when one is first asked for, and a tool's request then reaches
 * activatable_row_do_action, which activates the widget behind it.
 */
#include "app/widgets/activatable_row.h"

#include <gtk/gtk-a11y.h>

#include "app/platform/translation.h"

// GObject boilerplate, in C style: GTK's list-row accessible plus the action interface.
extern "C" {

// The parent struct must come first, since GObject casts a pointer to one type into the other.
typedef struct {
  GtkListBoxRowAccessible parent;
} GlActivatableRowAccessible;
typedef struct {
  GtkListBoxRowAccessibleClass parent_class;
} GlActivatableRowAccessibleClass;

static void gl_activatable_row_accessible_action_init(AtkActionIface* iface);

G_DEFINE_TYPE_WITH_CODE(GlActivatableRowAccessible, gl_activatable_row_accessible,
                        GTK_TYPE_LIST_BOX_ROW_ACCESSIBLE,
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_ACTION,
                                              gl_activatable_row_accessible_action_init))

static void gl_activatable_row_accessible_class_init(GlActivatableRowAccessibleClass*) {}
static void gl_activatable_row_accessible_init(GlActivatableRowAccessible*) {}

static gboolean activatable_row_do_action(AtkAction* action, gint index) {
  GtkWidget* row = gtk_accessible_get_widget(GTK_ACCESSIBLE(action));
  // The accessible can outlive its widget, and `row` is null then; index 1 or a hidden row also
  // gives FALSE.
  if (index != 0 || !row || !gtk_widget_is_sensitive(row) || !gtk_widget_get_visible(row))
    return FALSE;
  // The row's activation: its list reports it as activated, as after Enter.
  gtk_widget_activate(row);
  return TRUE;
}
static gint activatable_row_n_actions(AtkAction*) { return 1; }
static const gchar* activatable_row_action_name(AtkAction*, gint index) {
  return index == 0 ? "activate" : nullptr;
}
static const gchar* activatable_row_action_description(AtkAction*, gint index) {
  return index == 0 ? _("Opens the row") : nullptr;
}

static void gl_activatable_row_accessible_action_init(AtkActionIface* iface) {
  iface->do_action = activatable_row_do_action;
  iface->get_n_actions = activatable_row_n_actions;
  iface->get_name = activatable_row_action_name;
  iface->get_description = activatable_row_action_description;
}

}  // extern "C"

namespace gradeloom {

void offerActivateAction(Gtk::ListBoxRow& row) {
  GtkWidgetClass* rowClass = GTK_WIDGET_GET_CLASS(row.gobj());
  // The accessible type is stored per class, so going on here would change plain list rows
  // throughout the program. Another row of the same class just sets the same type again.
  if (G_OBJECT_CLASS_TYPE(rowClass) == GTK_TYPE_LIST_BOX_ROW) return;  // never GTK's own class
  gtk_widget_class_set_accessible_type(rowClass, gl_activatable_row_accessible_get_type());
}

}  // namespace gradeloom
