#include "app/views/assignment_page.h"

#include "app/widgets/navigator.h"

namespace gradeloom {

AssignmentPage::AssignmentPage(AppContext& context, Assignment assignment, std::string courseId)
    : Page(assignment.name, [&context, this] { context.navigator.remove(*this); }),
      context_(context),
      assignment_(std::move(assignment)),
      courseId_(std::move(courseId)) {
  body_.set_border_width(24);
  heading_.get_style_context()->add_class("gl-headline");
  heading_.set_xalign(0.0f);
  body_.pack_start(heading_, Gtk::PACK_SHRINK);

  Gtk::RadioButton::Group group;
  for (std::size_t i = 0; i < kAllGradings.size(); ++i) {
    const Grading value = kAllGradings[i];
    Gtk::RadioButton& option = options_[i];
    option.set_group(group);
    option.get_accessible()->set_name(label(value));
    option.set_name(std::string("option-") + name(value));
    option.signal_toggled().connect([this, value] { onOptionToggled(value); });
    // Only the radio button acts; the title beside it is plain text.
    titles_[i].set_text(label(value));
    titles_[i].set_xalign(0.0f);
    auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    row->pack_start(option, Gtk::PACK_SHRINK);
    row->pack_start(titles_[i], Gtk::PACK_EXPAND_WIDGET);
    if (value == Grading::single) {
      grader_.set_name("grader");
      grader_.get_accessible()->set_name("Grader");
      row->pack_end(grader_, Gtk::PACK_SHRINK);
      row->pack_end(graderLabel_, Gtk::PACK_SHRINK);
    }
    body_.pack_start(*row, Gtk::PACK_SHRINK);
  }

  // The entries are made once: "undefined", then the course's staff in order. The shown one
  // is the stored grader; a grader stored from elsewhere later shows in the radio buttons and
  // the assignments panel, while this control keeps what the user sees here.
  grader_.append("undefined");
  const CourseInfo* course = context_.state().courseInfo(courseId_);
  int stored = -1;
  if (course) {
    const AssignmentGrading* arrangement = course->configFile.assignments.find(assignment_.id);
    const std::string storedGrader =
        arrangement && arrangement->graderId ? *arrangement->graderId : "";
    for (const auto& [userId, enrollment] : course->staffById) {
      if (userId == storedGrader) stored = static_cast<int>(graderIds_.size()) + 1;
      graderIds_.push_back(userId);
      const bool named = enrollment.user && !enrollment.user->name.empty();
      grader_.append(named ? enrollment.user->name : "undefined");
    }
  }
  updating_ = true;
  grader_.set_active(stored);
  updating_ = false;
  grader_.signal_changed().connect(sigc::mem_fun(*this, &AssignmentPage::onGraderChosen));

  setBody(body_);
  show_all_children();
  lifetime_.keep(context_.state().addListener(sigc::mem_fun(*this, &AssignmentPage::rebuild)));
  rebuild();
}

void AssignmentPage::rebuild() {
  const CourseInfo* course = context_.state().courseInfo(courseId_);
  const AssignmentGrading* stored =
      course ? course->configFile.assignments.find(assignment_.id) : nullptr;
  shown_ = stored ? stored->grading : Grading::undefined;
  updating_ = true;
  for (std::size_t i = 0; i < kAllGradings.size(); ++i)
    if (kAllGradings[i] == shown_) options_[i].set_active(true);
  updating_ = false;
}

void AssignmentPage::pressOption(Grading grading) {
  for (std::size_t i = 0; i < kAllGradings.size(); ++i)
    if (kAllGradings[i] == grading) options_[i].clicked();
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

void AssignmentPage::onOptionToggled(Grading grading) {
  if (updating_) return;
  std::size_t index = 0;
  while (kAllGradings[index] != grading) ++index;
  // Only the button that became selected acts; pressing the selected one does nothing.
  if (!options_[index].get_active() || grading == shown_) return;
  shown_ = grading;
  AssignmentGrading entry(assignment_.id, grading,
                          grading == Grading::single ? chosenGrader_ : std::nullopt);
  context_.state().setGrading(assignment_.id, courseId_, std::move(entry));
}

void AssignmentPage::onGraderChosen() {
  if (updating_) return;
  const int index = grader_.get_active_row_number();
  if (index < 0) return;
  chosenGrader_ = index == 0 ? std::nullopt : std::optional<std::string>(graderIds_[index - 1]);
  context_.state().setGrading(assignment_.id, courseId_,
                              AssignmentGrading(assignment_.id, Grading::single, chosenGrader_));
}

}  // namespace gradeloom
