/*
 * Loads a picture once from a file and draws it centred, at the largest size that fits the
 * allocation.
 */
#include "app/widgets/scaled_picture.h"

#include <algorithm>
#include <cstdio>

namespace gradeloom {

ScaledPicture::ScaledPicture(const std::string& path, const std::string& description) {
  try {
    pixbuf_ = Gdk::Pixbuf::create_from_file(path);
  } catch (const Glib::Error& e) {
    // A failed load leaves pixbuf_ empty, and on_draw() then paints nothing.
    std::fprintf(stderr, "Cannot load picture %s: %s\n", path.c_str(), e.what().c_str());
  }
  set_size_request(120, 80);
  set_hexpand(true);
  set_vexpand(true);
  get_accessible()->set_name(description);
  get_accessible()->set_role(Atk::ROLE_IMAGE);
}

bool ScaledPicture::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  if (!pixbuf_) return false;
  const double width = get_allocated_width();
  const double height = get_allocated_height();
  // The smaller ratio fits both ways: 400x200 in 200x200 gives min(0.5, 1) = 0.5, so 200x100 is
  // drawn, 50 down from the top.
  const double scale = std::min(width / pixbuf_->get_width(), height / pixbuf_->get_height());
  const double drawnWidth = pixbuf_->get_width() * scale;
  const double drawnHeight = pixbuf_->get_height() * scale;
  cr->translate((width - drawnWidth) / 2, (height - drawnHeight) / 2);
  cr->scale(scale, scale);
  Gdk::Cairo::set_source_pixbuf(cr, pixbuf_, 0, 0);
  cr->paint();
  return true;
}

}  // namespace gradeloom
