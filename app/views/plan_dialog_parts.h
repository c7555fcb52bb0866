// What "Divide…" and "Hand Over…" share: a preview table over the room left with a note under
// it, and Cancel beside the action that applies the plan.
#pragma once

#include <gtkmm.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/state/canvas_api/ids.h"

namespace gradeloom {

class CourseInfo;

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

}  // namespace gradeloom
