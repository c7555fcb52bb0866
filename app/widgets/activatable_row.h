// List rows that assistive tools can activate. GTK's own list-row accessible offers no action,
// so a tool that works by actions (rather than by pressing Enter) cannot open what a row
// stands for; these rows offer "activate", which does what Enter does.
#pragma once

#include <gtkmm.h>

namespace gradeloom {

// Gives every row of `row`'s class the "activate" action. The class must be a GType of the
// caller's own (a row class constructed with Glib::ObjectBase("Name")), and this must run
// before that class's first accessible is made (in the row's constructor, before any
// get_accessible()).
void offerActivateAction(Gtk::ListBoxRow& row);

}  // namespace gradeloom
