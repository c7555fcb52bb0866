// The course page's students panel: every student with the claim label, their groups and
// their grader, filtered to all, unclaimed or one's own, and to a section when the course has
// several; "Claim section" claims every unclaimed student of the chosen section at once.
#pragma once

#include <optional>
#include <vector>

#include "app/platform/translation.h"
#include "app/views/claim_panel.h"
#include "app/views/rows/claim_rows.h"
#include "app/views/rows/section_rows.h"

namespace gradeloom {

class StudentsView : public ClaimPanel {
 public:
  StudentsView(AppContext& context, CourseId courseId);

  Gtk::ComboBoxText& sectionChoice() { return sectionChoice_; }
  // "As listed", "By name", "By grader", "By section" (this run's choice; as listed at first).
  Gtk::ComboBoxText& orderChoice() { return orderChoice_; }
  Gtk::Button& claimSectionButton() { return claimSection_; }

 private:
  std::string heading(const CourseInfo* course) const override;
  void beforeRows(const CourseInfo* course) override;
  std::vector<KeyedRow> rows(const CourseInfo* course, StudentGroupFilter filter,
                             const std::optional<UserId>& me) const override;
  DivisionRequest::What divides() const override { return DivisionRequest::What::students; }
  ConfigEntry entryFor(const std::string& subject, std::optional<UserId> graderId) const override;
  // Every unclaimed student of the chosen section becomes the signed-in user's, in one change.
  void claimSection();

  Gtk::Box sectionRow_{Gtk::ORIENTATION_HORIZONTAL, 12};
  Gtk::ComboBoxText orderChoice_;
  StudentOrder order_ = StudentOrder::listed;
  Gtk::ComboBoxText sectionChoice_;
  Gtk::Button claimSection_{_("Claim section")};
  std::vector<SectionChoice> choices_;
  std::optional<SectionId> chosenSection_;
  // Set while the choices are filled in, when the control's changes are not the user's.
  bool filling_ = false;
};

}  // namespace gradeloom
