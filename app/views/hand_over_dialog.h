// "Hand Over…" on a staff member's page: their claims go to the colleagues ticked here, evened
// out over what each holds, with a preview; after a confirmation naming the member and the count
// the plan is applied as one batch (one upload), and the bottom message offers Undo.
#pragma once

#include <gtkmm.h>

#include <map>
#include <memory>
#include <string>

#include "app/platform/translation.h"
#include "app/state/plans/hand_over.h"
#include "app/views/app_context.h"
#include "app/views/plan_dialog_parts.h"

namespace gradeloom {

class HandOverDialog : public Gtk::Dialog {
 public:
  HandOverDialog(Gtk::Window* parent, AppContext& context, CourseId courseId, User from);

  const HandOverPlan& plan() const { return plan_; }
  Gtk::CheckButton& staffCheck(const UserId& staffId) { return *checks_.at(staffId); }
  Gtk::RadioButton& onlyWaiting() { return onlyWaiting_; }
  std::string summaryText() const { return summary_.get_text(); }
  // Hand Over, as its button does: asks first.
  void handOver();
  // The question asked before handing over, while it is open.
  Gtk::MessageDialog* confirmation() {
    return confirm_ && confirm_->is_visible() ? confirm_.get() : nullptr;
  }

 private:
  HandOverRequest request() const;
  void preview();
  void apply();

  AppContext& context_;
  const CourseId courseId_;
  const User from_;
  HandOverPlan plan_;
  AskedChanges asked_;
  std::map<UserId, Gtk::CheckButton*> checks_;
  Gtk::RadioButton everything_{_("Everything they hold")};
  Gtk::RadioButton onlyWaiting_{_("Only what is waiting in their queue (they keep the rest)")};
  struct Columns : Gtk::TreeModelColumnRecord {
    Gtk::TreeModelColumn<Glib::ustring> name, students, members, assignments;
    Columns() { add(name), add(students), add(members), add(assignments); }
  } columns_;
  Glib::RefPtr<Gtk::ListStore> rows_ = Gtk::ListStore::create(columns_);
  Gtk::TreeView table_{rows_};
  Gtk::Label summary_;
  std::unique_ptr<Gtk::MessageDialog> confirm_;
};

}  // namespace gradeloom
