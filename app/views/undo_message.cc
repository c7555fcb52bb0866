/*
 * Remembers the last change of each course and lets the user take it back, from the message's Undo
 * button or through undoLastChange. offerUndo shows the message and stores the change, or merges
 * it into the last one when both are the same kind of repeated action. Both ways of undoing first
 * drop the change from the history, check that the account epoch is still the one it was made
 * under, and then call putBack.
 */
#include "app/views/undo_message.h"

#include "app/platform/translation.h"

namespace gradeloom {

namespace {

// N_ only marks the text for translation; _() translates it where it is shown.
constexpr const char* kNothingToUndo = N_("Nothing to undo");

// Puts back what the change set; says what could not be. Whether everything was.
bool putBack(AppContext& context, const CourseId& courseId, const UndoHistory::Change& change) {
  // Fewer entries may be put back than were asked for: with 3 of 5 undone, the message says "3 of
  // 5 put back" and the result is false.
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
  // Compared by pointer, so an older message's Undo cannot remove a newer change remembered for
  // the same course.
  if (found != last_.end() && found->second.get() == change) last_.erase(found);
}

namespace {

// The change's message with its Undo, in place of the one it had.
void showWithUndo(AppContext& context, const CourseId& courseId,
                  const std::shared_ptr<UndoHistory::Change>& change) {
  if (change->message) context.toast.dismiss(change->message);
  // The callback shares ownership of the change, so its entries stay available to the button after
  // the history has let go of them.
  change->message =
      context.toast.show(change->text, kUndoSeconds, _("Undo"), [&context, courseId, change] {
        context.undoHistory.forget(courseId, change.get());
        if (change->account != context.state().accountEpoch()) return;
        putBack(context, courseId, *change);
      });
}

// Whether `message` of `repeated` joins the course's last change.
bool joinsLast(AppContext& context, UndoHistory::Change* last,
               const std::optional<RepeatedAction>& repeated) {
  // The earlier message must still be showing: once it has gone, a repeat starts a change of its
  // own.
  return repeated && last && last->repeated && last->repeated->kind == repeated->kind &&
         last->account == context.state().accountEpoch() && context.toast.shows(last->message);
}

}  // namespace

void offerUndo(AppContext& context, CourseId courseId, const std::string& message,
               std::vector<ServerInfoNotifier::BatchChange> changes,
               std::optional<RepeatedAction> repeated) {
  if (UndoHistory::Change* last = context.undoHistory.last(courseId);
      joinsLast(context, last, repeated)) {
    auto change = context.undoHistory.take(courseId);
    change->entries.insert(change->entries.end(), std::make_move_iterator(changes.begin()),
                           std::make_move_iterator(changes.end()));
    // The count is raised before the text is made, so going from 2 to 3 gives the text for 3. The
    // merged entries are undone together.
    change->text = change->repeated->text(++change->times);
    showWithUndo(context, courseId, change);
    context.undoHistory.remember(courseId, change);
    return;
  }
  auto change = std::make_shared<UndoHistory::Change>();
  change->entries = std::move(changes);
  change->text = message;
  change->account = context.state().accountEpoch();
  change->repeated = std::move(repeated);
  showWithUndo(context, courseId, change);
  context.undoHistory.remember(courseId, change);
}

void undoLastChange(AppContext& context, const CourseId& courseId) {
  // Taking removes the change even if the checks below refuse it, so a second call cannot reach it
  // again.
  auto change = context.undoHistory.take(courseId);
  if (!change || !context.toast.shows(change->message) ||
      change->account != context.state().accountEpoch()) {
    context.toast.show(_(kNothingToUndo));
    return;
  }
  // Dismissed before anything is put back, so that its Undo button is not left on offer for a
  // change already taken.
  context.toast.dismiss(change->message);
  if (putBack(context, courseId, *change))
    context.toast.show(formatted(_("Undone: %s"), {change->text}));
}

}  // namespace gradeloom
