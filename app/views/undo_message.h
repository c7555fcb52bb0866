// The bottom message after a change of the grading arrangement that the user can take back:
// "Undo" for 30 seconds puts back every entry that still has the value the change gave it.
#pragma once

#include <string>
#include <vector>

#include "app/app_context.h"
#include "app/state/server_info.h"

namespace gradeloom {

inline constexpr unsigned kUndoSeconds = 30;

// Shows `message` with "Undo"; the action needs only the state object (the message may outlive
// the screen that made the change), and says what could not be put back.
void offerUndo(AppContext& context, CourseId courseId, const std::string& message,
               std::vector<ServerInfoNotifier::BatchChange> changes);

}  // namespace gradeloom
