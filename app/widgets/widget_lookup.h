// Finding widgets below a root by their widget name (set with set_name), for code that drives
// the screens from outside: tests and the screenshot tour.
#pragma once

#include <gtkmm.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace gradeloom {

// Every widget below `root` (itself included) with this widget name.
std::vector<Gtk::Widget*> findAll(Gtk::Widget& root, const std::string& name);

// The first widget with this name, of type T; throws when there is none or it has another type.
template <typename T>
T& find(Gtk::Widget& root, const std::string& name) {
  auto all = findAll(root, name);
  if (all.empty()) throw std::runtime_error("no widget named " + name);
  auto* typed = dynamic_cast<T*>(all.front());
  if (!typed) throw std::runtime_error("widget " + name + " has another type");
  return *typed;
}

// Whether the widget and all its parents are visible (it can be seen on the screen).
bool shown(Gtk::Widget& widget);

}  // namespace gradeloom
