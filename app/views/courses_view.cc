#include "app/views/courses_view.h"

namespace gradeloom {

CoursesView::CoursesView(AppContext& context)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12), context_(context), heading_("All Courses") {
  set_border_width(24);
  heading_.get_style_context()->add_class("gl-headline");
  list_.set_name("course-list");
  list_.get_style_context()->add_class("gl-course-list");
  list_.set_selection_mode(Gtk::SELECTION_NONE);
  list_.get_accessible()->set_name("Courses");
  scroller_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroller_.add(list_);
  pack_start(heading_, Gtk::PACK_SHRINK);
  pack_start(scroller_, Gtk::PACK_EXPAND_WIDGET);
  context_.state().addListener(sigc::mem_fun(*this, &CoursesView::rebuild));
  rebuild();
}

void CoursesView::rebuild() {
  // The rows come with the course list.
}

}  // namespace gradeloom
