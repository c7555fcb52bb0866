// What "Divide…" and "Hand Over…" share: a preview table over the room left with a note under
// it, and Cancel beside the action that applies the plan.
#pragma once

#include <gtkmm.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/state/canvas_api/ids.h"
#include "app/state/plans/moderation_limit.h"
#include "app/state/sync/config_merge.h"

namespace gradeloom {

// Packs `table` (named `name`, read as "Preview") in a scroller that takes the room left, and
// `note` under it.
void packPreview(Gtk::Box& box, Gtk::TreeView& table, const std::string& name, Gtk::Label& note);

// Adds "Cancel" (hides the dialog) and the suggested `label` button, named `name`, that runs
// `act`.
void addPlanButtons(Gtk::Dialog& dialog, const std::string& label, const std::string& name,
                    std::function<void()> act);

// The ids of the staff whose check is ticked, in the course's order (not the map's).
std::vector<UserId> tickedStaff(const CourseInfo* course,
                                const std::map<UserId, Gtk::CheckButton*>& checks);

// A plan's changes as they were when the user was asked: applied later, only those whose key
// still holds what it held then go (a colleague's claim that came meanwhile stays theirs).
class AskedChanges {
 public:
  AskedChanges() = default;
  AskedChanges(const ConfigFile& now, std::vector<ConfigEntry> changes);
  // The changes whose key holds now what it held when asked; `left` counts the others.
  std::vector<ConfigEntry> stillAsked(const ConfigFile& now, std::size_t& left) const;

 private:
  std::vector<ConfigEntry> changes_;
  std::vector<std::optional<ConfigEntry>> startedFrom_;
};

// How many staff members `changes` give something to.
std::size_t recipientsOf(const std::vector<ConfigEntry>& changes);

// The buttons of a plan's confirmation: "Cancel", the default (Enter does not change anything),
// and the verb; the verb in the destructive style when it takes colleagues' claims from them.
void addConfirmationButtons(Gtk::MessageDialog& question, const std::string& verb,
                            bool takesColleaguesClaims);

// "Essay is moderated: Canvas lets 2 graders take part; left out: Dana, Eve."
std::string moderationNote(const CourseInfo* course, const ModerationLimit& limit);

}  // namespace gradeloom
