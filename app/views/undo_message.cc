#include "app/views/undo_message.h"

#include <memory>

#include "app/widgets/toast.h"

namespace gradeloom {

void offerUndo(AppContext& context, CourseId courseId, const std::string& message,
               std::vector<ServerInfoNotifier::BatchChange> changes) {
  auto batch = std::make_shared<std::vector<ServerInfoNotifier::BatchChange>>(std::move(changes));
  context.toast.show(
      message, kUndoSeconds, "Undo", [&context, courseId = std::move(courseId), batch] {
        const std::size_t undone = context.state().undoBatch(courseId, *batch);
        if (undone == batch->size()) return;
        context.toast.show(batch->size() == 1
                               ? std::string("Not undone: it was changed since.")
                               : std::to_string(undone) + " of " + std::to_string(batch->size()) +
                                     " put back; the others were changed since.");
      });
}

}  // namespace gradeloom
