#include "app/gradeloom.h"

#include "app/gradeloom_home_page.h"
#include "app/widgets/theme_colours.h"

namespace gradeloom {

Gradeloom::Gradeloom(std::string assetsDir, std::unique_ptr<Scheduler> scheduler)
    : scheduler_(std::move(scheduler)),
      toast_(*scheduler_),
      context_{holder_,      navigator_,          toast_, progress_, *scheduler_,
               undoHistory_, std::move(assetsDir)},
      closeGuard_(context_.state(), toast_) {
  installTheme();
  // Last in the search: an installed icon wins; a build run straight from its folder finds the
  // one beside its assets.
  Gtk::IconTheme::get_default()->append_search_path(context_.assetsDir);
  menu_ = std::make_unique<AppMenu>(context_, *this);
  nudger_ = std::make_unique<QueueNudger>(context_, *this);
  // The window is known once the root is placed in it.
  signal_hierarchy_changed().connect([this](Gtk::Widget*) {
    auto* window = dynamic_cast<Gtk::Window*>(get_toplevel());
    closeGuard_.attach(window);
    menu_->attach(window);
  });
  add(navigator_);
  add_overlay(progress_);
  add_overlay(toast_);
  // While the progress cover is up, nothing below it takes a press or the keyboard.
  progress_.signal_show().connect([this] { navigator_.set_sensitive(false); });
  progress_.signal_hide().connect([this] { navigator_.set_sensitive(true); });
  navigator_.push(std::make_unique<GradeloomHomePage>(context_));
  show_all();
  toast_.set_reveal_child(false);
}

Gradeloom::~Gradeloom() = default;

}  // namespace gradeloom
