/*
 * Plans how one staff member's claims move to the ticked colleagues, previews the result and
 * applies it after a question. Toggles lead to preview(), which rebuilds plan_ from the current
 * course state and derives the table, the summary and the state of "Hand Over" from it. handOver()
 * plans once more, records in asked_ what the claims held when the question was put, and leaves
 * apply() to the answer. Because time may pass before that answer, apply() takes its entries from
 * asked_ and not straight from plan_.
 */
#include "app/views/hand_over_dialog.h"

#include <map>
#include <variant>

#include "app/platform/translation.h"
#include "app/views/plan_dialog_parts.h"
#include "app/views/undo_message.h"

namespace gradeloom {

namespace {

// "4 students, 1 group and 1 assignment"; the kinds with none left out.
std::string itemsText(const HandOverPlan& plan) {
  // Joins the pieces from the left, with "and" before the last. For three pieces the text grows
  // from "4 students" to "4 students, 1 group" to "4 students, 1 group and 1 assignment". A plan
  // with no changes gives an empty text.
  std::vector<std::string> parts;
  if (plan.students) parts.push_back(counted(plan.students, "%lu student", "%lu students"));
  if (plan.groups) parts.push_back(counted(plan.groups, "%lu group", "%lu groups"));
  if (plan.assignments)
    parts.push_back(counted(plan.assignments, "%lu assignment", "%lu assignments"));
  std::string text;
  for (std::size_t i = 0; i < parts.size(); ++i)
    text = i == 0                  ? parts[i]
           : i + 1 == parts.size() ? formatted(_("%s and %s"), {text, parts[i]})
                                   : formatted(_("%s, %s"), {text, parts[i]});
  return text;
}

// Gives "5" when nothing changes and "5 → 8" when the count goes from 5 to 8.
std::string fromTo(std::int64_t now, std::int64_t after) {
  return now == after ? std::to_string(now)
                      : std::to_string(now) + " \u2192 " + std::to_string(after);
}

}  // namespace

HandOverDialog::HandOverDialog(Gtk::Window* parent, AppContext& context, CourseId courseId,
                               User from)
    : context_(context), courseId_(std::move(courseId)), from_(std::move(from)) {
  set_title(formatted(_("Hand Over %s\u2019s Work"), {from_.name}));
  if (parent) set_transient_for(*parent);
  set_modal(true);
  set_default_size(560, 520);
  Gtk::Box& box = *get_content_area();
  box.set_spacing(8);
  box.set_border_width(12);

  auto* staffLabel =
      Gtk::manage(new Gtk::Label(formatted(_("Give %s\u2019s claims to"), {from_.name})));
  staffLabel->set_xalign(0.0f);
  box.pack_start(*staffLabel, Gtk::PACK_SHRINK);
  if (const CourseInfo* course = context_.state().courseInfo(courseId_)) {
    for (const auto& [id, enrollment] : course->staffById) {
      // The member cannot be their own recipient, so they get no check box and staffCheck() has no
      // entry for them.
      if (id == from_.id) continue;
      const std::string name =
          enrollment.user ? enrollment.user->name : formatted(_("user %s"), {id.text()});
      auto* check = Gtk::manage(new Gtk::CheckButton(name));
      check->set_name("hand-over-" + id.text());
      // The other TAs by default: a teacher takes work on only when ticked.
      check->set_active(enrollment.type == "TaEnrollment");
      // Connected after the default tick is set, so filling the list does not start a preview for
      // each TA.
      check->signal_toggled().connect(sigc::mem_fun(*this, &HandOverDialog::preview));
      checks_.emplace(id, check);
      box.pack_start(*check, Gtk::PACK_SHRINK);
    }
  }
  Gtk::RadioButton::Group scope = everything_.get_group();
  onlyWaiting_.set_group(scope);
  everything_.set_active(true);
  onlyWaiting_.set_name("hand-over-only-waiting");
  box.pack_start(everything_, Gtk::PACK_SHRINK);
  box.pack_start(onlyWaiting_, Gtk::PACK_SHRINK);
  // Either choice toggles everything_, since the two share a group; connecting onlyWaiting_ as
  // well would plan twice per switch.
  everything_.signal_toggled().connect(sigc::mem_fun(*this, &HandOverDialog::preview));

  table_.append_column(_("Staff member"), columns_.name);
  table_.append_column(_("Students"), columns_.students);
  table_.append_column(_("Groups"), columns_.members);
  table_.append_column(_("Assignments"), columns_.assignments);
  summary_.set_name("hand-over-summary");
  packPreview(box, table_, "hand-over-preview", summary_);
  addPlanButtons(*this, _("Hand Over"), "hand-over-button", [this] { handOver(); });
  // preview() needs the check boxes, the table and the accept button in place, so it comes last.
  show_all_children();
  preview();
}

HandOverRequest HandOverDialog::request() const {
  HandOverRequest request;
  request.from = from_.id;
  request.toStaffIds = tickedStaff(context_.state().courseInfo(courseId_), checks_);
  request.onlyWaiting = onlyWaiting_.get_active();
  return request;
}

void HandOverDialog::preview() {
  const CourseInfo* course = context_.state().courseInfo(courseId_);
  // Without the course the plan has no shares, which is why the loop over them may use course
  // unchecked.
  plan_ = course ? planHandOver(*course, course->configFile, request()) : HandOverPlan{};
  rows_->clear();
  // Groups counted as the staff panel counts them (the plan weighs them by members).
  std::map<UserId, std::int64_t> groupsNow, groupsGot;
  if (course)
    for (const auto& [id, claim] : course->configFile.groups)
      if (claim.graderId) ++groupsNow[*claim.graderId];
  // The changes mix several kinds of entry; the group entries that name a grader are picked out
  // and counted for that grader.
  for (const auto& [key, entry] : plan_.changes)
    if (const auto* group = std::get_if<GroupGrading>(&entry); group && group->graderId)
      ++groupsGot[*group->graderId];
  for (const HandOverShare& share : plan_.shares) {
    Gtk::TreeModel::Row row = *rows_->append();
    const Enrollment* staff = course->ta(share.staffId);
    row[columns_.name] = staff && staff->user ? staff->user->name : share.staffId.text();
    row[columns_.students] = fromTo(share.now.students, share.after.students);
    // A colleague missing from either map counts as 0. One who holds 2 groups and gets 1 shows "2
    // → 3".
    row[columns_.members] =
        fromTo(groupsNow[share.staffId], groupsNow[share.staffId] + groupsGot[share.staffId]);
    row[columns_.assignments] = fromTo(share.now.assignments, share.after.assignments);
  }
  // Gathers the reasons why some work does not move, one sentence after another. The summary below
  // uses the text either alone or after what does go.
  std::string left =
      plan_.left == 0
          ? std::string()
          // Translators: "4 students", then the name of whom they stay with.
          : formatted(_("%s only in sections the colleagues ticked may not grade stay with %s."),
                      {counted(plan_.left, "%lu student", "%lu students"), from_.name});
  if (plan_.groupsLeft > 0)
    left += (left.empty() ? "" : " ") +
            // Translators: "2 groups", then the name of whom they stay with.
            formatted(_("%s with members outside the sections of the colleagues ticked stay with "
                        "%s."),
                      {counted(plan_.groupsLeft, "%lu group", "%lu groups"), from_.name});
  for (const ModerationLimit& limit : plan_.moderation)
    left += (left.empty() ? "" : " ") + moderationNote(course, limit);
  const std::size_t kept = plan_.studentsKeptByModeration + plan_.groupsKeptByModeration;
  if (kept > 0)
    left += (left.empty() ? "" : " ") +
            // Translators: "4 students" or "2 groups", then the name of whom they stay with.
            formatted(_("%s no more graders may take stay with %s."),
                      {plan_.studentsKeptByModeration > 0
                           ? counted(plan_.studentsKeptByModeration, "%lu student", "%lu students")
                           : counted(plan_.groupsKeptByModeration, "%lu group", "%lu groups"),
                       from_.name});
  // The order of the cases matters: with nobody ticked the plan has no changes either, and the
  // user should be told to tick someone, not that there is nothing to hand over. When no change is
  // planned, the reasons in left explain it, if there are any.
  if (plan_.shares.empty())
    summary_.set_text(_("Tick who takes the work."));
  else if (plan_.changes.empty())
    summary_.set_text(left.empty() ? formatted(_("%s holds nothing to hand over."), {from_.name})
                                   : left);
  else if (!left.empty())
    summary_.set_text(formatted(_("%s go; %s"), {itemsText(plan_), left}));
  else
    summary_.set_text(formatted(
        request().onlyWaiting ? _("%s go; %s keeps the rest.") : _("%s go; %s keeps nothing."),
        {itemsText(plan_), from_.name}));
  set_response_sensitive(Gtk::RESPONSE_ACCEPT, !plan_.changes.empty());
}

void HandOverDialog::handOver() {
  preview();  // what a refresh brought meanwhile counts
  // Planning again may have emptied the plan since the button was pressed; then no question is
  // asked.
  if (plan_.changes.empty()) return;
  // Taken before the question opens, so that apply() can tell which claims changed while it was
  // open.
  if (const CourseInfo* course = context_.state().courseInfo(courseId_))
    asked_ = AskedChanges(course->configFile, entriesOf(plan_.changes));
  // Unlike dividing, this asks every time, even when the work is the user's own. The dialog is
  // kept in a member because it has to outlive this call.
  confirm_ = std::make_unique<Gtk::MessageDialog>(
      *this, formatted(_("Hand over %s of %s?"), {itemsText(plan_), from_.name}), false,
      Gtk::MESSAGE_QUESTION, Gtk::BUTTONS_NONE, true);
  confirm_->set_secondary_text(
      formatted(_("%s go to the staff ticked here. The bottom message offers Undo for %s."),
                {itemsText(plan_), counted(kUndoSeconds, "%lu second", "%lu seconds")}));
  // Work counts as a colleague's unless the current user is known and is the member handing over.
  const bool colleagues =
      !context_.state().currentUser || context_.state().currentUser->id != from_.id;
  addConfirmationButtons(*confirm_, _("Hand Over"), colleagues);
  // Hides the question without destroying it, as its own signal is still running. Any answer but
  // accept changes nothing.
  confirm_->signal_response().connect([this](int response) {
    confirm_->hide();
    if (response == Gtk::RESPONSE_ACCEPT) apply();
  });
  // Returns at once and does not wait for the answer, which arrives in the handler above.
  confirm_->show();
}

void HandOverDialog::apply() {
  // Only what still holds what it held when asked: a colleague's change meanwhile stands.
  const CourseInfo* course = context_.state().courseInfo(courseId_);
  // Remains 0 without the course; no entries are then left to apply.
  std::size_t changedMeanwhile = 0;
  std::vector<ConfigEntry> still;
  if (course) still = asked_.stillAsked(course->configFile, changedMeanwhile);
  std::vector<ServerInfoNotifier::BatchChange> batch =
      context_.state().applyBatch(courseId_, still);
  // Counts who receives something in the entries that still stand, not everyone ticked.
  const std::string staff = counted(recipientsOf(still), "%lu staff", "%lu staff");
  // The plan's own counts fit only when nothing changed meanwhile. Otherwise the numbers come from
  // the batch: 4 applied and 2 changed give "4 of 6 claims".
  const std::string message =
      changedMeanwhile == 0
          ? formatted(_("Handed over %s of %s to %s"), {itemsText(plan_), from_.name, staff})
          : formatted(_("Handed over %s of %s claims of %s to %s; the others were changed "
                        "meanwhile and stay as they are"),
                      {std::to_string(batch.size()),
                       std::to_string(batch.size() + changedMeanwhile), from_.name, staff});
  hide();
  // Comes after the message is built, since moving the batch gives up the entries that were
  // counted for it.
  offerUndo(context_, courseId_, message, std::move(batch));
}

}  // namespace gradeloom
