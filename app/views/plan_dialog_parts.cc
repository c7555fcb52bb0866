/*
 * Supplies the widgets and rules shared by dialogs that apply a plan of configuration changes. A
 * dialog packs its preview and buttons here, reads which staff are ticked, and puts its question
 * with the confirmation buttons. AskedChanges is built before the user answers and queried
 * afterwards, so that settings which changed in between are told apart from those still open to
 * the plan.
 */
#include "app/views/plan_dialog_parts.h"

#include <set>
#include <variant>

#include "app/platform/translation.h"
#include "app/state/course/course_info.h"

namespace gradeloom {

void packPreview(Gtk::Box& box, Gtk::TreeView& table, const std::string& name, Gtk::Label& note) {
  table.get_accessible()->set_name(_("Preview"));
  table.set_name(name);
  // The box owns the scroller; the table and the note stay the caller's and must outlive their use
  // here.
  auto* scroller = Gtk::manage(new Gtk::ScrolledWindow());
  // Wider than the dialog: it scrolls sideways rather than widening the dialog.
  scroller->set_policy(Gtk::POLICY_AUTOMATIC, Gtk::POLICY_AUTOMATIC);
  scroller->add(table);
  box.pack_start(*scroller, Gtk::PACK_EXPAND_WIDGET);
  note.set_xalign(0.0f);
  note.set_line_wrap(true);
  box.pack_start(note, Gtk::PACK_SHRINK);
}

void addPlanButtons(Gtk::Dialog& dialog, const std::string& label, const std::string& name,
                    std::function<void()> act) {
  dialog.add_button(_("Cancel"), Gtk::RESPONSE_CANCEL);
  Gtk::Button* go = dialog.add_button(label, Gtk::RESPONSE_ACCEPT);
  go->get_style_context()->add_class("suggested-action");
  go->set_name(name);
  dialog.set_default_response(Gtk::RESPONSE_ACCEPT);
  // Accepting leaves the dialog open, so closing it is up to act. Any other response, such as
  // Escape, hides it.
  dialog.signal_response().connect([&dialog, act = std::move(act)](int response) {
    if (response == Gtk::RESPONSE_ACCEPT)
      act();
    else
      dialog.hide();
  });
}

std::vector<UserId> tickedStaff(const CourseInfo* course,
                                const std::map<UserId, Gtk::CheckButton*>& checks) {
  std::vector<UserId> ticked;
  if (!course) return ticked;
  // Walking the course rather than the checks drops a ticked person who is no longer on its staff.
  for (const auto& [id, enrollment] : course->staffById) {
    const auto check = checks.find(id);
    if (check != checks.end() && check->second->get_active()) ticked.push_back(id);
  }
  return ticked;
}

AskedChanges::AskedChanges(const ConfigFile& now, std::vector<ConfigEntry> changes)
    : changes_(std::move(changes)) {
  // Reads changes_, since the parameter has been moved from. startedFrom_[i] belongs to
  // changes_[i], so neither vector may be reordered alone.
  for (const ConfigEntry& entry : changes_)
    startedFrom_.push_back(entryAt(now, entry, keyOf(entry)));
}

std::vector<ConfigEntry> AskedChanges::stillAsked(const ConfigFile& now, std::size_t& left) const {
  std::vector<ConfigEntry> still;
  left = 0;
  for (std::size_t i = 0; i < changes_.size(); ++i) {
    // With three changes, one of whose keys has been altered since, two are returned and left is
    // 1.
    if (sameSetting(entryAt(now, changes_[i], keyOf(changes_[i])), startedFrom_[i]))
      still.push_back(changes_[i]);
    else
      ++left;
  }
  return still;
}

std::string moderationNote(const CourseInfo* course, const ModerationLimit& limit) {
  std::string names;
  for (const UserId& id : limit.leftOut) {
    const Enrollment* staff = course ? course->ta(id) : nullptr;
    // Someone no longer on the staff, or without a user, is listed by id.
    names += (names.empty() ? "" : ", ") + (staff && staff->user ? staff->user->name : id.text());
  }
  return formatted(
      _("%s is moderated: Canvas lets %s take part; left out: %s."),
      {limit.assignment,
       counted(static_cast<unsigned long>(limit.graders), "%lu grader", "%lu graders"), names});
}

std::size_t recipientsOf(const std::vector<ConfigEntry>& changes) {
  std::set<UserId> graders;
  for (const ConfigEntry& change : changes)
    std::visit(
        [&graders](const auto& entry) {
          // The set counts a person once: three entries for two graders give 2. Entries without a
          // grader add nothing.
          if (entry.graderId) graders.insert(*entry.graderId);
        },
        change);
  return graders.size();
}

void addConfirmationButtons(Gtk::MessageDialog& question, const std::string& verb,
                            bool takesColleaguesClaims) {
  question.add_button(_("Cancel"), Gtk::RESPONSE_CANCEL);
  Gtk::Button* act = question.add_button(verb, Gtk::RESPONSE_ACCEPT);
  act->get_style_context()->add_class(takesColleaguesClaims ? "destructive-action"
                                                            : "suggested-action");
  question.set_default_response(Gtk::RESPONSE_CANCEL);
}

}  // namespace gradeloom
