#include "tests/support/gui_support.h"

namespace gradeloom::testing {

namespace {
void collect(Gtk::Widget& widget, const std::string& name, std::vector<Gtk::Widget*>& out) {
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
  for (Gtk::Widget* w = &widget; w; w = w->get_parent())
    if (!w->get_visible()) return false;
  return true;
}

void GuiFixture::openApp() {
  window_ = std::make_unique<Gtk::Window>();
  window_->set_default_size(1280, 720);
  auto clock = std::make_unique<ManualScheduler>();
  clock_ = clock.get();
  root_ = Gtk::manage(new Gradeloom(GRADELOOM_SOURCE_DIR "/assets", std::move(clock)));
  window_->add(*root_);
  window_->show_all();
}

void GuiFixture::closeApp() {
  window_.reset();
  root_ = nullptr;
  clock_ = nullptr;
  drainMainLoop(std::chrono::milliseconds(30));
}

void GuiFixture::TearDown() {
  drainMainLoop(std::chrono::milliseconds(30));
  window_.reset();
  drainMainLoop(std::chrono::milliseconds(30));
  SimulatorFixture::TearDown();
}

void GuiFixture::storeSettings(std::optional<std::string> host, std::optional<std::string> token) {
  ObservedState previous;
  previous.waitUntilLoaded();
  await(previous.state.setPrefs(host, token));
}

}  // namespace gradeloom::testing
