/*
 * Turns the choices ticked in a dialog into a division plan, shows it as a table and applies it as
 * one batch. A toggle runs preview(), which builds a request from the check boxes, replaces plan_
 * and redraws the table, the note and the state of "Divide". divide() plans again, keeps in asked_
 * the claims as they stand at that moment, then reaches apply() directly or by way of a question.
 * apply() works from asked_, so asked_ must be taken from a fresh plan_ first.
 */
#include "app/views/divide_dialog.h"

#include "app/platform/translation.h"
#include "app/views/plan_dialog_parts.h"
#include "app/views/undo_message.h"
#include "app/widgets/toast.h"

namespace gradeloom {

namespace {

constexpr int kSectionsColumnWidth = 160;

std::string what(DivisionRequest::What what, std::size_t count) {
  const bool students = what == DivisionRequest::What::students;
  return students ? counted(count, "%lu student", "%lu students")
                  : counted(count, "%lu group", "%lu groups");
}

}  // namespace

// The widgets get their starting state before their signals are connected, so preview() does not
// run on a half-built dialog. It runs once at the end, when checks_, sectionsColumn_ and the
// buttons it uses exist.
DivideDialog::DivideDialog(Gtk::Window* parent, AppContext& context, CourseId courseId,
                           DivisionRequest::What what)
    : context_(context), courseId_(std::move(courseId)), what_(what) {
  const bool students = what_ == DivisionRequest::What::students;
  set_title(students ? _("Divide the Students") : _("Divide the Groups"));
  if (parent) set_transient_for(*parent);
  set_modal(true);
  set_default_size(520, 560);
  Gtk::Box& box = *get_content_area();
  box.set_spacing(8);
  box.set_border_width(12);

  auto* staffLabel = Gtk::manage(new Gtk::Label(_("Divide among")));
  staffLabel->set_xalign(0.0f);
  box.pack_start(*staffLabel, Gtk::PACK_SHRINK);
  ServerInfoNotifier& state = context_.state();
  // Stays empty when no user is known; the comparison below is then false for every id and TAs
  // alone start ticked.
  const std::optional<UserId> me =
      state.currentUser ? std::optional(state.currentUser->id) : std::nullopt;
  if (const CourseInfo* course = state.courseInfo(courseId_)) {
    for (const auto& [id, enrollment] : course->staffById) {
      const std::string name =
          enrollment.user ? enrollment.user->name : formatted(_("user %s"), {id.text()});
      auto* check = Gtk::manage(new Gtk::CheckButton(name));
      check->set_name("divide-" + id.text());
      // Every TA, and the user, by default.
      check->set_active(enrollment.type == "TaEnrollment" || id == me);
      check->signal_toggled().connect(sigc::mem_fun(*this, &DivideDialog::preview));
      checks_.emplace(id, check);
      box.pack_start(*check, Gtk::PACK_SHRINK);
    }
  }
  // One group makes the two choices exclusive. Switching either way toggles unclaimedOnly_, so
  // connecting that one button is enough and gives one preview per switch.
  Gtk::RadioButton::Group scope = unclaimedOnly_.get_group();
  everyone_.set_group(scope);
  unclaimedOnly_.set_active(true);
  auto* scopeRow = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 12));
  scopeRow->pack_start(unclaimedOnly_, Gtk::PACK_SHRINK);
  scopeRow->pack_start(everyone_, Gtk::PACK_SHRINK);
  box.pack_start(*scopeRow, Gtk::PACK_SHRINK);
  box.pack_start(mix_, Gtk::PACK_SHRINK);
  const CourseInfo* course = state.courseInfo(courseId_);
  // With a single section, or when dividing groups, the box is not packed and stays unticked, so
  // request() reports bySection as false.
  if (students && course && course->sectionsById.size() > 1) {
    box.pack_start(bySection_, Gtk::PACK_SHRINK);
    bySection_.set_name("divide-by-section");
  }
  unclaimedOnly_.signal_toggled().connect(sigc::mem_fun(*this, &DivideDialog::preview));
  mix_.signal_toggled().connect(sigc::mem_fun(*this, &DivideDialog::preview));
  bySection_.signal_toggled().connect(sigc::mem_fun(*this, &DivideDialog::preview));

  table_.append_column(_("Staff member"), columns_.name);
  table_.append_column(_("Holds now"), columns_.holds);
  table_.append_column(students ? _("Gets (students)") : _("Gets (members)"), columns_.gets);
  table_.append_column(_("Total"), columns_.total);
  // append_column() returns the number of columns, while get_column() counts from 0: the fifth
  // column returns 5 and is fetched as 4.
  sectionsColumn_ = table_.get_column(table_.append_column(_("Sections"), columns_.sections) - 1);
  // Shown when "By section" is ticked: a share of the width, long names cut.
  if (auto* text = dynamic_cast<Gtk::CellRendererText*>(sectionsColumn_->get_first_cell())) {
    text->property_ellipsize() = Pango::ELLIPSIZE_END;
    // A fixed size keeps a long list of sections from widening the table; with expand set, the
    // column still takes a share of spare width.
    sectionsColumn_->set_sizing(Gtk::TREE_VIEW_COLUMN_FIXED);
    sectionsColumn_->set_fixed_width(kSectionsColumnWidth);
    sectionsColumn_->set_expand(true);
  }
  note_.set_name("divide-note");
  packPreview(box, table_, "divide-preview", note_);
  addPlanButtons(*this, _("Divide"), "divide-button", [this] { divide(); });
  // Showing everything comes before preview(), which hides an empty note; the other way round the
  // note could be shown again.
  show_all_children();
  preview();
}

DivisionRequest DivideDialog::request() const {
  DivisionRequest request;
  request.what = what_;
  request.staffIds = tickedStaff(context_.state().courseInfo(courseId_), checks_);
  // unclaimedOnly_ needs no reading, being the opposite of everyone_ in the same group.
  request.everyone = everyone_.get_active();
  request.mix = mix_.get_active();
  request.bySection = bySection_.get_active();
  return request;
}

// Plans afresh from the current course state and the check boxes, and replaces the whole table.
// Besides toggles, divide() calls it so that plan_ is current before anything is asked or applied.
void DivideDialog::preview() {
  const CourseInfo* course = context_.state().courseInfo(courseId_);
  // Without the course the plan is empty, so the loop over shares has no rows and may use course
  // unchecked.
  plan_ = course ? planDivision(*course, course->configFile, request()) : DivisionPlan{};
  const bool bySection = bySection_.get_active();
  // Greyed out but not unticked: mix_ keeps its tick, which request() still passes on, and it is
  // there again when "By section" is cleared.
  mix_.set_sensitive(!bySection);
  sectionsColumn_->set_visible(bySection);
  rows_->clear();
  std::string limited;
  for (const StaffShare& share : plan_.shares) {
    Gtk::TreeModel::Row row = *rows_->append();
    const Enrollment* staff = course ? course->ta(share.staffId) : nullptr;
    const std::string name = staff && staff->user ? staff->user->name : share.staffId.text();
    row[columns_.name] = name;
    row[columns_.holds] = share.holdsNow;
    row[columns_.gets] = share.gets;
    row[columns_.total] = share.total;
    std::string sections;
    // Names are joined by commas, as in "A, B"; an id the course does not know is skipped and
    // leaves no stray comma.
    for (const SectionId& id : share.sections)
      if (const Section* section = course->section(id))
        sections += (sections.empty() ? "" : ", ") + section->name;
    row[columns_.sections] = sections;
    if (staff && staff->limitedToSection) limited += (limited.empty() ? "" : ", ") + name;
  }
  // Each reason that applies adds its own line; the line break is put in front only when something
  // is there already.
  std::string note;
  if (!limited.empty())
    note = formatted(_("Limited to their own sections, so given only those: %s."), {limited});
  if (plan_.studentsLeft > 0)
    note += (note.empty() ? "" : "\n") +
            // Translators: the piece is "4 students" or "4 groups".
            formatted(_("%s only in sections none of the ticked staff may grade stay as they are."),
                      {what(what_, plan_.studentsLeft)});
  if (plan_.moderation)
    note += (note.empty() ? "" : "\n") + moderationNote(course, *plan_.moderation);
  // Why "Divide" cannot be pressed.
  if (plan_.items.empty())
    note += (note.empty() ? "" : "\n") +
            std::string(plan_.shares.empty() ? _(kNobodyTicked) : _(kNothingToDivide));
  note_.set_text(note);
  note_.set_visible(!note.empty());
  set_response_sensitive(Gtk::RESPONSE_ACCEPT, !plan_.items.empty());
}

void DivideDialog::divide() {
  preview();  // what a refresh brought meanwhile counts: a colleague's new claim stays theirs
  // "Divide" is greyed out for an empty plan, but the plan was just made again and may have become
  // empty since the button was pressed.
  if (plan_.items.empty()) return;
  if (const CourseInfo* course = context_.state().courseInfo(courseId_))
    asked_ = AskedChanges(course->configFile, changes());
  // Claims nobody held need no question. With 3 held claims changing, the user is first asked
  // "Change 3 claims that are held now?".
  if (plan_.colleaguesClaimsChanged == 0) {
    apply();
    return;
  }
  confirm_ = std::make_unique<Gtk::MessageDialog>(
      *this,
      counted(plan_.colleaguesClaimsChanged, "Change %lu claim that is held now?",
              "Change %lu claims that are held now?"),
      false, Gtk::MESSAGE_QUESTION, Gtk::BUTTONS_NONE, true);
  confirm_->set_secondary_text(_("Dividing everyone gives their items to the staff ticked here."));
  addConfirmationButtons(*confirm_, _("Change Them"), true);
  // The question is hidden and not destroyed here, because this runs inside its own signal. Any
  // answer but accept leaves the divide dialog open with its choices.
  confirm_->signal_response().connect([this](int response) {
    confirm_->hide();
    if (response == Gtk::RESPONSE_ACCEPT) apply();
  });
  confirm_->show();
}

// Makes one entry per planned item, in plan order. An item carries a bare id, so what_ decides
// whether it is read as a user's or a group's.
std::vector<ConfigEntry> DivideDialog::changes() const {
  const bool students = what_ == DivisionRequest::What::students;
  std::vector<ConfigEntry> changes;
  changes.reserve(plan_.items.size());
  for (const DivisionPlan::Item& item : plan_.items) {
    if (students)
      changes.emplace_back(StudentGrading(UserId(item.id), UserId(item.staffId)));
    else
      changes.emplace_back(GroupGrading(GroupId(item.id), UserId(item.staffId)));
  }
  return changes;
}

void DivideDialog::apply() {
  // Only what still holds what it held when asked: a colleague's claim meanwhile stands.
  const CourseInfo* course = context_.state().courseInfo(courseId_);
  // Filled in by stillAsked(); it stays 0, and the list of entries empty, when the course is gone.
  std::size_t changedMeanwhile = 0;
  std::vector<ConfigEntry> still;
  if (course) still = asked_.stillAsked(course->configFile, changedMeanwhile);
  std::vector<ServerInfoNotifier::BatchChange> batch =
      context_.state().applyBatch(courseId_, still);
  // Those who got nothing are not counted among those it was divided among.
  std::string message = formatted(
      _("Divided %s among %s"),
      {what(what_, batch.size()), counted(recipientsOf(still), "%lu staff", "%lu staff")});
  // With 8 changes in the batch and 2 changed meanwhile, the message reads "Divided 8 students
  // among 3 staff; 2 students changed meanwhile stay as they are".
  if (changedMeanwhile > 0)
    // Translators: the first piece is the message before; the second "2 students" or "2 groups".
    message = formatted(_("%s; %s changed meanwhile stay as they are"),
                        {message, what(what_, changedMeanwhile)});
  hide();
  // The batch is moved away here, so its size had to be read for the message before this.
  offerUndo(context_, courseId_, message, std::move(batch));
}

}  // namespace gradeloom
