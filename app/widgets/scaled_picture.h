// A picture that scales to the space it is given, keeping its proportions.
#pragma once

#include <gtkmm.h>

#include <string>

namespace gradeloom {

class ScaledPicture : public Gtk::DrawingArea {
 public:
  // `description` is the picture's accessible name.
  ScaledPicture(const std::string& path, const std::string& description);

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  Glib::RefPtr<Gdk::Pixbuf> pixbuf_;
};

}  // namespace gradeloom
