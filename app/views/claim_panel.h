// What the students and groups panels share: a heading with the count, the "All" /
// "Unclaimed" / "Mine" filter, and the keyed tree of claimable rows, rebuilt from the state
// object at every notification.
#pragma once

#include <gtkmm.h>

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/platform/lifetime.h"
#include "app/platform/task.h"
#include "app/platform/translation.h"
#include "app/state/course/student_group_filter.h"
#include "app/views/app_context.h"
#include "app/views/divide_dialog.h"
#include "app/views/undo_message.h"
#include "app/widgets/keyed_tree.h"

namespace gradeloom {

class ClaimPanel : public Gtk::Box {
 public:
  const CourseId& courseId() const { return courseId_; }
  StudentGroupFilter filter() const { return filter_; }
  // Chooses a segment of the filter control, as a press on it does.
  void chooseFilter(StudentGroupFilter filter);
  std::string headingText() const { return heading_.get_text(); }
  // Rows whose name does not contain the typed text (case and accents aside) are left out.
  Gtk::SearchEntry& search() { return search_; }
  // "Divide…": opens the dialog that divides this panel's items among staff in one step.
  Gtk::Button& divideButton() { return divide_; }
  DivideDialog* divideDialog() { return dialog_.get(); }
  KeyedTree& tree() { return tree_; }
  // Puts `control` on the heading's line, after the heading.
  void addHeadingControl(Gtk::Widget& control);

 protected:
  ClaimPanel(AppContext& context, CourseId courseId, const std::string& treeName);
  // Reads everything afresh; called at creation and at every notification.
  void rebuild();
  // Puts `row` below the filter and search row.
  void addBelowControls(Gtk::Widget& row);
  // Puts `control` right after the filter.
  void addBesideFilter(Gtk::Widget& control);
  // Called by each rebuild before the rows are read, for what a panel shows beside them.
  virtual void beforeRows(const CourseInfo* /*course*/) {}

  virtual std::string heading(const CourseInfo* course) const = 0;
  virtual std::vector<KeyedRow> rows(const CourseInfo* course, StudentGroupFilter filter,
                                     const std::optional<UserId>& me) const = 0;
  // The entry that stores the claim (a grader) or its release (none) for the row's subject.
  virtual ConfigEntry entryFor(const std::string& subject,
                               std::optional<UserId> graderId) const = 0;
  virtual DivisionRequest::What divides() const = 0;

  AppContext& context_;

 private:
  void claim(const std::string& subject);
  // How claims or releases in a row are told together.
  RepeatedAction repeatedAction(bool claiming) const;
  // Canvas has not said yet who is signed in (at start while it is slow, or after the token
  // changed): asks, then claims as the user it names, or says why nothing was claimed.
  Task<void> claimOnceKnown(std::string subject);
  // Stores the claim or release, with Undo in the bottom message.
  void setGrader(const std::string& subject, std::optional<UserId> graderId);

  const CourseId courseId_;
  StudentGroupFilter filter_ = StudentGroupFilter::all;
  Gtk::Box headingRow_{Gtk::ORIENTATION_HORIZONTAL, 12};
  Gtk::Label heading_;
  Gtk::Box controls_{Gtk::ORIENTATION_HORIZONTAL, 12};
  Gtk::Box filterBox_{Gtk::ORIENTATION_HORIZONTAL};
  std::array<Gtk::RadioButton, 3> filterButtons_;
  Gtk::SearchEntry search_;
  Gtk::Button divide_{_("Divide…")};
  std::unique_ptr<DivideDialog> dialog_;
  KeyedTree tree_;
  Lifetime lifetime_;
};

}  // namespace gradeloom
