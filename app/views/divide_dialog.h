// "Divide…": the course's staff with a check box each, "Unclaimed only" or "Everyone", "Mix" or
// (students of a course of several sections) "By section", and a live preview of who holds how many
// now, gets and will hold; "Divide" applies the plan as one batch of changes, sent in one upload,
// and the bottom message offers Undo.
#pragma once

#include <gtkmm.h>

#include <map>
#include <memory>
#include <string>

#include "app/platform/translation.h"
#include "app/state/plans/work_division.h"
#include "app/views/app_context.h"
#include "app/views/plan_dialog_parts.h"

namespace gradeloom {

class DivideDialog : public Gtk::Dialog {
 public:
  static constexpr const char* kNothingToDivide = N_("Nothing unclaimed to divide.");
  static constexpr const char* kNobodyTicked = N_("Tick the staff to divide among.");
  DivideDialog(Gtk::Window* parent, AppContext& context, CourseId courseId,
               DivisionRequest::What what);

  // What the dialog would do now.
  const DivisionPlan& plan() const { return plan_; }
  Gtk::CheckButton& staffCheck(const UserId& staffId) { return *checks_.at(staffId); }
  Gtk::RadioButton& everyone() { return everyone_; }
  Gtk::CheckButton& mix() { return mix_; }
  Gtk::CheckButton& bySection() { return bySection_; }
  // What the preview says under its table (limited members, students nobody may take).
  std::string noteText() const { return note_.get_text(); }
  // Divide, as its button does (asks first when colleagues' claims would change).
  void divide();

 private:
  DivisionRequest request() const;
  void preview();
  void apply();
  // The plan's claims as entries.
  std::vector<ConfigEntry> changes() const;

  AppContext& context_;
  const CourseId courseId_;
  const DivisionRequest::What what_;
  DivisionPlan plan_;
  AskedChanges asked_;
  std::map<UserId, Gtk::CheckButton*> checks_;
  Gtk::RadioButton unclaimedOnly_{_("Unclaimed only")};
  Gtk::RadioButton everyone_{_("Everyone")};
  Gtk::CheckButton mix_{_("Mix (deal the list out in turn instead of in runs of names)")};
  Gtk::CheckButton bySection_{_("By section (whole sections to each, balanced by students)")};
  struct Columns : Gtk::TreeModelColumnRecord {
    Gtk::TreeModelColumn<Glib::ustring> name;
    Gtk::TreeModelColumn<gint64> holds, gets, total;
    Gtk::TreeModelColumn<Glib::ustring> sections;
    Columns() { add(name), add(holds), add(gets), add(total), add(sections); }
  } columns_;
  Glib::RefPtr<Gtk::ListStore> rows_ = Gtk::ListStore::create(columns_);
  Gtk::TreeView table_{rows_};
  Gtk::TreeViewColumn* sectionsColumn_ = nullptr;
  Gtk::Label note_;
  std::unique_ptr<Gtk::MessageDialog> confirm_;
};

}  // namespace gradeloom
