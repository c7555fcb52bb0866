// The course page's assignments panel: the assignment groups and, under each, its assignments
// with how they are graded. Pressing an assignment opens its page.
#pragma once

#include <gtkmm.h>

#include <string>

#include "app/platform/lifetime.h"
#include "app/platform/translation.h"
#include "app/views/app_context.h"
#include "app/widgets/keyed_tree.h"

namespace gradeloom {

class AssignmentsView : public Gtk::Box {
 public:
  AssignmentsView(AppContext& context, CourseId courseId);

  std::string headingText() const { return heading_.get_text(); }
  void addHeadingControl(Gtk::Widget& control) { headingRow_.pack_end(control, Gtk::PACK_SHRINK); }
  KeyedTree& tree() { return tree_; }

 private:
  void rebuild();
  void openAssignment(const std::string& assignmentId);

  AppContext& context_;
  const CourseId courseId_;
  Gtk::Box headingRow_{Gtk::ORIENTATION_HORIZONTAL, 12};
  Gtk::Label heading_;
  KeyedTree tree_{_("Assignment Groups")};
  Lifetime lifetime_;
};

}  // namespace gradeloom
