// The course list on the home page.
#pragma once

#include <gtkmm.h>

#include "app/app_context.h"

namespace gradeloom {

class CoursesView : public Gtk::Box {
 public:
  explicit CoursesView(AppContext& context);

 private:
  void rebuild();

  AppContext& context_;
  Gtk::Label heading_;
  Gtk::ScrolledWindow scroller_;
  Gtk::ListBox list_;
};

}  // namespace gradeloom
