#include "app/gradeloom.h"

#include <cstdio>

#include "app/gradeloom_home_page.h"

namespace gradeloom {

namespace {

// A light scheme from one seed, deep purple #673AB7: the seed for emphasis, light tints of it
// for surfaces.
constexpr const char* kCss = R"css(
.gl-title-bar { background-color: #ede7f6; padding: 6px 12px; border-bottom: 1px solid #d1c4e9; }
.gl-title { font-size: 16pt; font-weight: bold; color: #311b92; }
.gl-headline { font-size: 20pt; font-weight: bold; }
.gl-label-large { font-size: 13pt; }
.gl-error { color: #b3261e; }
.gl-age-green { color: #1b7f3b; font-weight: bold; }
.gl-age-amber { color: #9a5b00; font-weight: bold; }
.gl-age-red { color: #b3261e; font-weight: bold; }
.gl-section-heading { font-size: 12pt; font-weight: bold; }
.gl-progress-cover { background-color: rgba(255, 255, 255, 0.85); }
list.gl-course-list { background-color: transparent; }
.gl-toast { background-color: #322f35; color: #f5eff7; border-radius: 6px; padding: 12px 20px; margin: 16px; }
.gl-toast label { color: #f5eff7; }
.gl-toast button { background-image: none; background-color: #4a4550; border-color: #5e5866; box-shadow: none; text-shadow: none; }
.gl-toast button label { color: #d0bcff; font-weight: bold; }
button.suggested-action { background-image: none; background-color: #673ab7; color: #ffffff; border-color: #4527a0; }
button.suggested-action:hover { background-color: #7e57c2; }
)css";

}  // namespace

void installTheme() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  auto provider = Gtk::CssProvider::create();
  try {
    provider->load_from_data(kCss);
  } catch (const Glib::Error& e) {
    std::fprintf(stderr, "Cannot load the theme: %s\n", e.what().c_str());
    return;
  }
  Gtk::StyleContext::add_provider_for_screen(Gdk::Screen::get_default(), provider,
                                             GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

Gradeloom::Gradeloom(std::string assetsDir, std::unique_ptr<Scheduler> scheduler)
    : scheduler_(std::move(scheduler)),
      toast_(*scheduler_),
      context_{holder_, navigator_, toast_, progress_, *scheduler_, std::move(assetsDir)},
      closeGuard_(context_.state()) {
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
