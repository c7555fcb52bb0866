// The bottom message after a change of the grading arrangement that the user can take back:
// "Undo" for 30 seconds puts back every entry that still has the value the change gave it.
// Ctrl+Z takes back the course's last such change of this run in the same way.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/state/server_info.h"
#include "app/views/app_context.h"
#include "app/widgets/toast.h"

namespace gradeloom {

inline constexpr unsigned kUndoSeconds = 30;

// The same action again and again (claiming one student after another): while the last one's
// message shows, the next joins it, one message for all ("4 students claimed") whose Undo
// takes them all back.
struct RepeatedAction {
  // Actions of one kind join ("claim-student").
  std::string kind;
  // The message for so many of them.
  std::function<std::string(std::size_t)> text;
};

// The last change of this run per course that can still be taken back, and its message.
class UndoHistory {
 public:
  struct Change {
    std::vector<ServerInfoNotifier::BatchChange> entries;
    // Its message ("Claimed Amara Okafor"), which offers Undo while it shows.
    std::string text;
    Toast::MessageId message = 0;
    // The account it was made in (the state object's epoch): no undo crosses accounts.
    std::uint64_t account = 0;
    // Of a repeated action: its kind, and how many have joined.
    std::optional<RepeatedAction> repeated;
    std::size_t times = 1;
  };
  // The course's last change (null when there is none).
  Change* last(const CourseId& courseId) {
    auto found = last_.find(courseId);
    return found == last_.end() ? nullptr : found->second.get();
  }
  void remember(const CourseId& courseId, std::shared_ptr<Change> change) {
    last_[courseId] = std::move(change);
  }
  // Takes the course's last change out of the history (null when there is none).
  std::shared_ptr<Change> take(const CourseId& courseId);
  // Forgets `change` if it is still the course's last.
  void forget(const CourseId& courseId, const Change* change);

 private:
  std::map<CourseId, std::shared_ptr<Change>> last_;
};

// Shows `message` with "Undo"; the action needs only the state object (the message may outlive
// the screen that made the change), and says what could not be put back.
void offerUndo(AppContext& context, CourseId courseId, const std::string& message,
               std::vector<ServerInfoNotifier::BatchChange> changes,
               std::optional<RepeatedAction> repeated = std::nullopt);

// Takes back the course's last change, as its message's Undo does, while that message shows
// (an older change is never taken back unseen), and says what it put back; says so when there
// is nothing to take back.
void undoLastChange(AppContext& context, const CourseId& courseId);

}  // namespace gradeloom
