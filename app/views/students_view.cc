/*
 * Supplies the student-specific parts of a claim panel: its heading, its rows, the section and
 * order choices, and the entry that records a student's grader. The two choices are kept in
 * chosenSection_ and order_, and changing either one calls rebuild. The rows are then narrowed to
 * the chosen section and sorted, while beforeRows keeps the section box and the claim button in
 * step with the course. Claiming a section goes to the state as one batch, which is then offered
 * for undo as a whole.
 */
#include "app/views/students_view.h"

#include <set>

#include "app/platform/translation.h"
#include "app/views/rows/claim_rows.h"
#include "app/views/undo_message.h"
#include "app/widgets/toast.h"

namespace gradeloom {

StudentsView::StudentsView(AppContext& context, CourseId courseId)
    : ClaimPanel(context, std::move(courseId), _("Students")) {
  set_name("students-view");
  sectionChoice_.set_name("students-section");
  // A very long section name is cut (whole in the tooltip) rather than widening the panel.
  for (Gtk::CellRenderer* cell : sectionChoice_.get_cells())
    if (auto* text = dynamic_cast<Gtk::CellRendererText*>(cell)) {
      text->property_ellipsize() = Pango::ELLIPSIZE_END;
      text->property_width_chars() = 16;
    }
  sectionChoice_.get_accessible()->set_name(_("Section"));
  sectionChoice_.signal_changed().connect([this] {
    sectionChoice_.set_tooltip_text(sectionChoice_.get_active_text());
    // beforeRows refills this box with filling_ set. Without this return, emptying the box would
    // overwrite chosenSection_ and call rebuild from within beforeRows. The tooltip above still
    // follows the text during a refill.
    if (filling_) return;
    const std::string id = sectionChoice_.get_active_id();
    // The "All sections" entry has an empty id, so choosing it means no section filter.
    chosenSection_ = id.empty() ? std::nullopt : std::optional(SectionId(id));
    rebuild();
  });
  orderChoice_.set_name("students-order");
  for (StudentOrder order : kAllStudentOrders)
    orderChoice_.append(std::to_string(static_cast<int>(order)), label(order));
  // Chosen before the handler below is connected, so this first selection starts no rebuild.
  orderChoice_.set_active(0);
  orderChoice_.set_tooltip_text(_("Order of the students"));
  orderChoice_.get_accessible()->set_name(_("Order of the students"));
  orderChoice_.signal_changed().connect([this] {
    const int chosen = orderChoice_.get_active_row_number();
    if (chosen < 0) return;
    // The row number serves as the index because the entries were appended in the order of
    // kAllStudentOrders.
    order_ = kAllStudentOrders[chosen];
    rebuild();
  });
  addBesideFilter(orderChoice_);
  claimSection_.set_name("students-claim-section");
  claimSection_.signal_clicked().connect(sigc::mem_fun(*this, &StudentsView::claimSection));
  sectionRow_.pack_start(sectionChoice_, Gtk::PACK_SHRINK);
  sectionRow_.pack_start(claimSection_, Gtk::PACK_SHRINK);
  // Shown only for a course of several sections, whatever shows the page.
  sectionRow_.set_no_show_all(true);
  addBelowControls(sectionRow_);
  rebuild();
}

std::string StudentsView::heading(const CourseInfo* course) const {
  return studentsHeading(course);
}

void StudentsView::beforeRows(const CourseInfo* course) {
  std::vector<SectionChoice> choices =
      course ? sectionChoices(*course) : std::vector<SectionChoice>{};
  // The box is refilled only when the choices differ, so other rebuilds leave it and its selection
  // untouched.
  if (choices != choices_) {
    choices_ = std::move(choices);
    const bool stillThere = chosenSection_ && std::any_of(choices_.begin(), choices_.end(),
                                                          [&](const SectionChoice& c) {
                                                            return c.id == *chosenSection_;
                                                          });
    // A chosen section that is no longer among the choices falls back to all sections; otherwise
    // the rows would stay filtered by a section the box cannot show.
    if (!stillThere) chosenSection_.reset();
    filling_ = true;
    sectionChoice_.remove_all();
    sectionChoice_.append("", _("All sections"));
    for (const SectionChoice& choice : choices_)
      sectionChoice_.append(choice.id.text(), choice.label);
    sectionChoice_.set_active_id(chosenSection_ ? chosenSection_->text() : "");
    filling_ = false;
  }
  const bool shown = !choices_.empty();
  sectionRow_.set_visible(shown);
  // The children need their own visibility, because show_all does not descend into a row marked
  // no_show_all.
  sectionChoice_.set_visible(shown);
  claimSection_.set_visible(shown);
  const std::size_t unclaimed =
      course && chosenSection_ ? unclaimedSectionStudents(*course, *chosenSection_).size() : 0;
  claimSection_.set_sensitive(unclaimed > 0);
  // The tooltip explains the button's state: no section chosen, nobody left to claim, or, with
  // three students left, "Claim the 3 unclaimed students of this section".
  claimSection_.set_tooltip_text(
      !chosenSection_ ? _("Choose a section to claim its unclaimed students")
      : unclaimed == 0
          ? _("Every student of this section is claimed")
          : formatted(_("Claim the %s of this section"),
                      {counted(unclaimed, "%lu unclaimed student", "%lu unclaimed students")}));
}

std::vector<KeyedRow> StudentsView::rows(const CourseInfo* course, StudentGroupFilter filter,
                                         const std::optional<UserId>& me) const {
  std::vector<KeyedRow> shown = studentRows(course, filter, me);
  if (course && chosenSection_) {
    const std::vector<UserId> members = sectionStudents(*course, *chosenSection_);
    const std::set<UserId> inSection(members.begin(), members.end());
    // A row's key is the student's id as text, so it is turned back into a UserId for the lookup.
    // The section narrows what the group filter has already let through.
    std::erase_if(shown, [&](const KeyedRow& row) { return !inSection.contains(UserId(row.key)); });
  }
  if (course) orderStudentRows(shown, order_, *course);
  return shown;
}

ConfigEntry StudentsView::entryFor(const std::string& subject,
                                   std::optional<UserId> graderId) const {
  return StudentGrading(UserId(subject), std::move(graderId));
}

void StudentsView::claimSection() {
  ServerInfoNotifier& state = context_.state();
  const CourseInfo* course = state.courseInfo(courseId());
  if (!course || !chosenSection_) return;
  const Section* section = course->section(*chosenSection_);
  if (!section) return;
  if (!state.currentUser) {
    context_.toast.show(_("Not claimed: Canvas has not said who is signed in yet"), 8);
    return;
  }
  // Worked out anew at the click, so the batch and the count in the message come from the same
  // list.
  const std::vector<UserId> students = unclaimedSectionStudents(*course, *chosenSection_);
  if (students.empty()) return;
  std::vector<ConfigEntry> changes;
  changes.reserve(students.size());
  for (const UserId& student : students)
    changes.emplace_back(StudentGrading(student, state.currentUser->id));
  const std::string message =
      formatted(_("Claimed %s of %s"),
                {counted(students.size(), "%lu student", "%lu students"), section->name});
  offerUndo(context_, courseId(), message, state.applyBatch(courseId(), changes));
}

}  // namespace gradeloom
