/*
 * Walks a widget tree down to collect widgets by name, and up to test visibility.
 */
#include "app/widgets/widget_lookup.h"

namespace gradeloom {

namespace {
void collect(Gtk::Widget& widget, const std::string& name, std::vector<Gtk::Widget*>& out) {
  // A parent goes in before its children, so the first match is the outermost on its branch.
  if (widget.get_name() == name) out.push_back(&widget);
  if (auto* container = dynamic_cast<Gtk::Container*>(&widget)) {
    for (Gtk::Widget* child : container->get_children()) collect(*child, name, out);
  }
}
}  // namespace

std::vector<Gtk::Widget*> findAll(Gtk::Widget& root, const std::string& name) {
  std::vector<Gtk::Widget*> out;
  collect(root, name, out);
  return out;
}

bool shown(Gtk::Widget& widget) {
  // get_visible() tells of the widget's own flag alone.
  for (Gtk::Widget* w = &widget; w; w = w->get_parent())
    if (!w->get_visible()) return false;
  return true;
}

}  // namespace gradeloom
