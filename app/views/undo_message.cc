#include "app/views/undo_message.h"

#include "app/platform/translation.h"

namespace gradeloom {

namespace {

constexpr const char* kNothingToUndo = N_("Nothing to undo");

// Puts back what the change set; says what could not be. Whether everything was.
bool putBack(AppContext& context, const CourseId& courseId, const UndoHistory::Change& change) {
  const std::size_t undone = context.state().undoBatch(courseId, change.entries);
  const std::size_t all = change.entries.size();
  if (undone == all) return true;
  context.toast.show(all == 1 ? std::string(_("Not undone: it was changed since."))
                              : formatted(_("%s of %s put back; the others were changed since."),
                                          {std::to_string(undone), std::to_string(all)}));
  return false;
}

}  // namespace

std::shared_ptr<UndoHistory::Change> UndoHistory::take(const CourseId& courseId) {
  auto found = last_.find(courseId);
  if (found == last_.end()) return nullptr;
  auto change = std::move(found->second);
  last_.erase(found);
  return change;
}

void UndoHistory::forget(const CourseId& courseId, const Change* change) {
  auto found = last_.find(courseId);
  if (found != last_.end() && found->second.get() == change) last_.erase(found);
}

void offerUndo(AppContext& context, CourseId courseId, const std::string& message,
               std::vector<ServerInfoNotifier::BatchChange> changes) {
  auto change = std::make_shared<UndoHistory::Change>();
  change->entries = std::move(changes);
  change->text = message;
  change->account = context.state().accountEpoch();
  change->message =
      context.toast.show(message, kUndoSeconds, _("Undo"), [&context, courseId, change] {
        context.undoHistory.forget(courseId, change.get());
        if (change->account != context.state().accountEpoch()) return;
        putBack(context, courseId, *change);
      });
  context.undoHistory.remember(courseId, change);
}

void undoLastChange(AppContext& context, const CourseId& courseId) {
  auto change = context.undoHistory.take(courseId);
  if (!change || !context.toast.shows(change->message) ||
      change->account != context.state().accountEpoch()) {
    context.toast.show(_(kNothingToUndo));
    return;
  }
  context.toast.dismiss(change->message);
  if (putBack(context, courseId, *change))
    context.toast.show(formatted(_("Undone: %s"), {change->text}));
}

}  // namespace gradeloom
