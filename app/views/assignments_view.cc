/*
 * Shows a course's assignment groups as a tree and opens the page of the assignment pressed in it.
 * The constructor and each state notification run the same rebuild, which reads the course afresh
 * and hands the tree a whole new set of rows. Only the course id is kept between rebuilds.
 */
#include "app/views/assignments_view.h"

#include "app/views/assignment_page.h"
#include "app/views/rows/assignment_rows.h"
#include "app/widgets/navigator.h"

namespace gradeloom {

AssignmentsView::AssignmentsView(AppContext& context, CourseId courseId)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8), context_(context), courseId_(std::move(courseId)) {
  set_name("assignments-view");
  set_border_width(8);
  heading_.get_style_context()->add_class("gl-label-large");
  heading_.set_xalign(0.0f);
  headingRow_.pack_start(heading_, Gtk::PACK_EXPAND_WIDGET);
  pack_start(headingRow_, Gtk::PACK_SHRINK);
  // A group row opens and closes by its arrow only.
  tree_.setPressToggles(false);
  tree_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_ALWAYS);
  pack_start(tree_, Gtk::PACK_EXPAND_WIDGET);
  lifetime_.keep(
      tree_.signalOpen().connect(sigc::mem_fun(*this, &AssignmentsView::openAssignment)));
  lifetime_.keep(context_.state().addListener(sigc::mem_fun(*this, &AssignmentsView::rebuild)));
  rebuild();
}

void AssignmentsView::rebuild() {
  const CourseInfo* course = context_.state().courseInfo(courseId_);
  heading_.set_text(assignmentsHeading(course));
  tree_.show(assignmentRows(course));
}

void AssignmentsView::openAssignment(const std::string& assignmentId) {
  const CourseInfo* course = context_.state().courseInfo(courseId_);
  const Assignment* assignment = course ? course->assignment(AssignmentId(assignmentId)) : nullptr;
  // The id comes from a row drawn at an earlier rebuild, so the assignment is looked up again; if
  // it or the course is gone, the press does nothing.
  if (!assignment) return;
  context_.navigator.push(std::make_unique<AssignmentPage>(context_, *assignment, courseId_));
}

}  // namespace gradeloom
