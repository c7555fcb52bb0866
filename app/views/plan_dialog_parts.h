// What "Divide…" and "Hand Over…" share: a preview table over the room left with a note under
// it, and Cancel beside the action that applies the plan.
#pragma once

#include <gtkmm.h>

#include <functional>
#include <string>

namespace gradeloom {

// Packs `table` (named `name`, read as "Preview") in a scroller that takes the room left, and
// `note` under it.
void packPreview(Gtk::Box& box, Gtk::TreeView& table, const std::string& name, Gtk::Label& note);

// Adds "Cancel" (hides the dialog) and the suggested `label` button, named `name`, that runs
// `act`.
void addPlanButtons(Gtk::Dialog& dialog, const std::string& label, const std::string& name,
                    std::function<void()> act);

}  // namespace gradeloom
