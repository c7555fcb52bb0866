/*
 * Opens a course's page, from the cached copy when the state has one and otherwise after
 * populateCourse() has run behind the shared progress dialog. open() tries the cache and falls
 * back on load(); a non-null loading_ marks the load under way, and abandon() cancels and clears
 * it. A co_await may outlast the owner, so the lifetime token is tested before a member is touched
 * again.
 */
#include "app/views/course_load_cover.h"

#include "app/platform/errors.h"
#include "app/platform/translation.h"
#include "app/views/single_course_page.h"
#include "app/widgets/navigator.h"
#include "app/widgets/progress_dialog.h"
#include "app/widgets/toast.h"

namespace gradeloom {

Task<bool> CourseLoadCover::load(CourseId courseId, std::string courseName) {
  const Lifetime::Token alive = lifetime_.token();
  loading_ = adopt(g_cancellable_new());
  ProgressDialog& dialog = context_.progress;
  dialog.open(_("Retrieving data"), _("This might take some time for a large course"),
              [this] { abandon(); });
  LoadWatch watch{loading_.get(), [alive, &dialog](const std::string& what) {
                    if (alive) dialog.setProgress(what);
                  }};
  CourseLoad load;
  try {
    load = co_await context_.state().populateCourse(courseId, std::move(watch));
  } catch (const Cancelled&) {
    co_return false;  // Cancel closed the cover already, or the owner is gone
  } catch (...) {
    if (!alive) co_return false;
    // Cleared before the dialog closes: abandon() does nothing once loading_ is null, so a later
    // call cannot cancel a finished load.
    loading_.reset();
    dialog.close();
    context_.toast.show(
        formatted(_("%s could not be opened: %s."),
                  {courseName, describeSyncFailure(std::current_exception()).reason}),
        8);
    co_return false;
  }
  if (!alive) co_return false;
  loading_.reset();
  dialog.close();
  if (load.configProblem)
    context_.toast.show(
        formatted(
            _("The grading arrangement could not be fetched (%s); trying again every 30 seconds."),
            {*load.configProblem}),
        8);
  co_return true;
}

void CourseLoadCover::abandon() {
  if (!loading_) return;
  g_cancellable_cancel(loading_.get());
  loading_.reset();
  if (context_.progress.isOpen()) context_.progress.close();
}

Task<void> CourseLoadCover::open(CourseId courseId, std::string courseName) {
  const Lifetime::Token alive = lifetime_.token();
  // Set before the first suspension, so loading() already answers true while the cached copy is
  // read and load() has not yet made its cancellable.
  opening_ = true;
  const std::optional<DateTime> kept = co_await context_.state().openCachedCourse(courseId);
  if (!alive) co_return;
  opening_ = false;
  if (kept) {
    context_.navigator.push(std::make_unique<SingleCoursePage>(
        context_, courseId, courseName, SingleCoursePage::Opened::fromCache));
    co_return;
  }
  const bool loaded = co_await load(courseId, courseName);
  if (!loaded || !alive) co_return;
  context_.navigator.push(std::make_unique<SingleCoursePage>(context_, courseId, courseName));
}

}  // namespace gradeloom
