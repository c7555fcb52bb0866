#include "app/views/assignment_page.h"

#include <algorithm>

#include "app/platform/translation.h"
#include "app/views/rows/assignment_rows.h"
#include "app/widgets/current_event.h"
#include "app/widgets/navigator.h"

namespace gradeloom {

AssignmentPage::AssignmentPage(AppContext& context, Assignment assignment, CourseId courseId)
    : Page(assignment.name, [&context, this] { context.navigator.remove(*this); }),
      context_(context),
      assignment_(std::move(assignment)),
      courseId_(std::move(courseId)) {
  body_.set_border_width(24);
  heading_.get_style_context()->add_class("gl-headline");
  heading_.set_xalign(0.0f);
  body_.pack_start(heading_, Gtk::PACK_SHRINK);
  notes_.set_xalign(0.0f);
  notes_.set_line_wrap(true);
  notes_.set_name("grading-notes");
  body_.pack_start(notes_, Gtk::PACK_SHRINK);

  Gtk::RadioButton::Group group;
  for (std::size_t i = 0; i < kAllGradings.size(); ++i) {
    const Grading value = kAllGradings[i];
    Gtk::RadioButton& option = options_[i];
    option.set_group(group);
    option.get_accessible()->set_name(label(value));
    option.set_name(std::string("option-") + name(value));
    // "clicked" comes with every press (also of the selected button, after the arrow keys
    // moved the selection); a choice is written only when it is made.
    option.signal_clicked().connect([this, value] { onOptionClicked(value); });
    // Only the radio button acts; the title beside it is plain text.
    titles_[i].set_text(label(value));
    titles_[i].set_xalign(0.0f);
    auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    row->pack_start(option, Gtk::PACK_SHRINK);
    row->pack_start(titles_[i], Gtk::PACK_EXPAND_WIDGET);
    if (value == Grading::single) {
      grader_.set_name("grader");
      grader_.get_accessible()->set_name(_("Grader"));
      row->pack_end(grader_, Gtk::PACK_SHRINK);
      row->pack_end(graderLabel_, Gtk::PACK_SHRINK);
    }
    body_.pack_start(*row, Gtk::PACK_SHRINK);
  }

  // The entries are made once: "undefined", then the course's staff in order. The shown one
  // follows the stored entry (none when it has no grader), so that picking a name is always a
  // change the control reports.
  grader_.append(_("undefined"));
  if (const CourseInfo* course = context_.state().courseInfo(courseId_)) {
    for (const auto& [userId, enrollment] : course->staffById) {
      graderIds_.push_back(userId);
      const bool named = enrollment.user && !enrollment.user->name.empty();
      grader_.append(named ? enrollment.user->name : _("undefined"));
    }
  }
  grader_.signal_changed().connect(sigc::mem_fun(*this, &AssignmentPage::onGraderChosen));

  setBody(body_);
  show_all_children();
  showGradingNotes();
  lifetime_.keep(context_.state().addListener(sigc::mem_fun(*this, &AssignmentPage::rebuild)));
  rebuild();
}

void AssignmentPage::showGradingNotes() {
  const CourseInfo* course = context_.state().courseInfo(courseId_);
  const Assignment* current = course ? course->assignment(assignment_.id) : nullptr;
  std::string text;
  if (current)
    for (const std::string& note : gradingNotes(*course, *current))
      text += (text.empty() ? "" : "\n") + note;
  if (notes_.get_text() != text) notes_.set_text(text);
  notes_.set_visible(!text.empty());
}

void AssignmentPage::rebuild() {
  showGradingNotes();
  const CourseInfo* course = context_.state().courseInfo(courseId_);
  const AssignmentGrading* stored =
      course ? course->configFile.assignments.find(assignment_.id) : nullptr;
  shown_ = stored ? stored->grading : Grading::undefined;
  int grader = -1;
  // The grader stays chosen while another arrangement is stored, for a switch back.
  if (stored && stored->grading == Grading::single) chosenGrader_ = stored->graderId;
  if (stored && stored->graderId) {
    auto found = std::find(graderIds_.begin(), graderIds_.end(), *stored->graderId);
    if (found != graderIds_.end()) grader = static_cast<int>(found - graderIds_.begin()) + 1;
  }
  updating_ = true;
  for (std::size_t i = 0; i < kAllGradings.size(); ++i)
    if (kAllGradings[i] == shown_) options_[i].set_active(true);
  grader_.set_active(grader);
  updating_ = false;
}

void AssignmentPage::pressOption(Grading grading) { optionButton(grading).clicked(); }

Gtk::RadioButton& AssignmentPage::optionButton(Grading grading) {
  std::size_t index = 0;
  while (kAllGradings[index] != grading) ++index;
  return options_[index];
}

std::vector<std::string> AssignmentPage::graderEntries() const {
  std::vector<std::string> entries;
  auto model = grader_.get_model();
  for (const auto& row : model->children()) {
    Glib::ustring text;
    row.get_value(0, text);
    entries.push_back(text);
  }
  return entries;
}

void AssignmentPage::onOptionClicked(Grading grading) {
  // GTK selects the radio button that the keyboard focus moves to with an arrow key: that is
  // passing over a choice, not making it.
  if (updating_ ||
      duringKeyPress({GDK_KEY_Up, GDK_KEY_Down, GDK_KEY_Left, GDK_KEY_Right, GDK_KEY_KP_Up,
                      GDK_KEY_KP_Down, GDK_KEY_KP_Left, GDK_KEY_KP_Right}))
    return;
  // Only a selected button acts, and only when it differs from what is stored.
  if (!optionButton(grading).get_active() || grading == shown_) return;
  shown_ = grading;
  AssignmentGrading entry(assignment_.id, grading,
                          grading == Grading::single ? chosenGrader_ : std::nullopt);
  store(std::move(entry), formatted(_("%s: %s"), {assignment_.name, label(grading)}));
}

// One change with its Undo, as a claim has: switching an assignment's arrangement re-routes
// every one of its submissions.
void AssignmentPage::store(AssignmentGrading entry, const std::string& message) {
  offerUndo(context_, courseId_, message,
            context_.state().applyBatch(courseId_, {ConfigEntry(std::move(entry))}));
}

void AssignmentPage::onGraderChosen() {
  if (updating_) return;
  const int index = grader_.get_active_row_number();
  if (index < 0) return;
  chosenGrader_ = index == 0 ? std::nullopt : std::optional<UserId>(graderIds_[index - 1]);
  store(AssignmentGrading(assignment_.id, Grading::single, chosenGrader_),
        chosenGrader_
            ? formatted(_("%s: graded by %s"), {assignment_.name, grader_.get_active_text().raw()})
            : formatted(_("%s: no grader"), {assignment_.name}));
}

}  // namespace gradeloom
