#include "tools/demo/host_window.h"

#include "engine/engine_view.h"

namespace gradeloom {

namespace {

// The root is placed by the constructor; there is no library to load.
void rootAlreadyPlaced(const GlEngineHost*) {}

}  // namespace

HostWindow::HostWindow(const std::string& assetsDir, std::unique_ptr<Scheduler> scheduler) {
  set_title("gradeloom");
  set_default_size(1280, 720);
  GlEngineProject* project = gl_engine_project_new();
  GlEngineView* view = gl_engine_view_new_with_entry_point(project, rootAlreadyPlaced);
  g_object_unref(project);
  // The window takes the view's floating reference, as the shell's window does.
  gtk_container_add(GTK_CONTAINER(gobj()), GTK_WIDGET(view));
  root_ = Gtk::manage(new Gradeloom(assetsDir, std::move(scheduler)));
  gtk_container_add(GTK_CONTAINER(view), GTK_WIDGET(root_->gobj()));
  show_all();
}

HostWindow::~HostWindow() = default;

Gdk::Rectangle HostWindow::rectangleOf(Gtk::Widget& widget) {
  int x = 0, y = 0;
  widget.translate_coordinates(*this, 0, 0, x, y);
  return Gdk::Rectangle(x, y, widget.get_allocated_width(), widget.get_allocated_height());
}

}  // namespace gradeloom
