// The control on a panel's heading that gives the panel the whole page, and shows all panels
// again once it has it.
#pragma once

#include <gtkmm.h>

namespace gradeloom {

class EnlargeButton : public Gtk::Button {
 public:
  EnlargeButton();
  // Whether its panel has the page: the icon and the words say what a press does then.
  void showEnlarged(bool enlarged);
  bool showsEnlarged() const { return enlarged_; }

 private:
  bool enlarged_ = true;
};

}  // namespace gradeloom
