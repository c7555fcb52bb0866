// One assignment's grading arrangement: five choices and, for a single grader, who grades.
// Every choice is written through at once; the keyboard focus passing over a choice is not one.
#pragma once

#include <gtkmm.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "app/platform/lifetime.h"
#include "app/platform/translation.h"
#include "app/state/canvas_api/assignment.h"
#include "app/state/config/grading.h"
#include "app/views/app_context.h"
#include "app/views/undo_message.h"
#include "app/widgets/page.h"

namespace gradeloom {

class AssignmentPage : public Page {
 public:
  AssignmentPage(AppContext& context, Assignment assignment, CourseId courseId);
  // The course's last change of this run (Ctrl+Z).
  bool undo() override {
    undoLastChange(context_, courseId_);
    return true;
  }

  Grading shownGrading() const { return shown_; }
  // Presses the radio button of a row, as a pointer or the keyboard would.
  void pressOption(Grading grading);
  Gtk::RadioButton& optionButton(Grading grading);
  // The Grader control: its entries' labels, the shown one (-1: none), and a choice.
  std::vector<std::string> graderEntries() const;
  int graderIndex() const { return grader_.get_active_row_number(); }
  void chooseGrader(int index) { grader_.set_active(index); }

 private:
  void showGradingNotes();
  void rebuild();
  void onOptionClicked(Grading grading);
  void onGraderChosen();
  void store(AssignmentGrading entry, const std::string& message);

  AppContext& context_;
  const Assignment assignment_;
  const CourseId courseId_;
  Grading shown_ = Grading::undefined;
  std::optional<UserId> chosenGrader_;
  // The staff user ids behind the Grader control's entries after "undefined".
  std::vector<UserId> graderIds_;
  bool updating_ = false;
  Gtk::Box body_{Gtk::ORIENTATION_VERTICAL, 8};
  Gtk::Label heading_{_("Assignment grading")};
  // How Canvas grades it: anonymously, moderated.
  Gtk::Label notes_;
  std::array<Gtk::RadioButton, 5> options_;
  std::array<Gtk::Label, 5> titles_;
  Gtk::ComboBoxText grader_;
  Gtk::Label graderLabel_{_("Grader")};
  Lifetime lifetime_;
};

}  // namespace gradeloom
