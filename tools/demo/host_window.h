// A window made as the program's shell makes it: titled "gradeloom", 1280 x 720, the engine view
// as its only child, and the application root placed in that view as the application library's
// entry point places it. For tools and tests that run the screens in a process of their own and
// must see the layout the program has.
#pragma once

#include <gtkmm.h>

#include <memory>
#include <string>

#include "app/gradeloom.h"
#include "app/platform/scheduler.h"

namespace gradeloom {

class HostWindow : public Gtk::Window {
 public:
  HostWindow(const std::string& assetsDir, std::unique_ptr<Scheduler> scheduler);
  ~HostWindow() override;

  Gradeloom& root() { return *root_; }
  // Where `widget` lies in the window's own coordinates.
  Gdk::Rectangle rectangleOf(Gtk::Widget& widget);

 private:
  Gradeloom* root_ = nullptr;
};

}  // namespace gradeloom
