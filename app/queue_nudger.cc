/*
 * Watches the signed-in user's queues and sends a notification for overdue work. Two paths feed
 * check(): the state's listener, and a minute timer that runs only while some course has untold
 * work. A slower timer starts refreshKeptCourses(), whose changes come back to check() through
 * that same listener. Pressing a notification activates an application action carrying the course
 * id, which leads to openOwnQueue().
 */
#include "app/queue_nudger.h"

#include <algorithm>

#include "app/platform/errors.h"
#include "app/platform/platform_services.h"
#include "app/platform/translation.h"
#include "app/state/plans/queue_nudges.h"
#include "app/views/staff_page.h"
#include "app/widgets/navigator.h"

namespace gradeloom {

namespace {

// A missing target or one that is not a string is ignored, so g_variant_get_string only meets the
// type it requires.
void onActivate(GSimpleAction* /*action*/, GVariant* target, gpointer nudger) {
  if (target && g_variant_is_of_type(target, G_VARIANT_TYPE_STRING))
    static_cast<QueueNudger*>(nudger)->openOwnQueue(g_variant_get_string(target, nullptr));
}

}  // namespace

QueueNudger::QueueNudger(AppContext& context, Gtk::Widget& root) : context_(context), root_(root) {
  // Without a default application no action is registered and action_ stays null; the listener and
  // the timer below are set up all the same.
  if (GApplication* application = g_application_get_default()) {
    action_.reset(g_simple_action_new(kAction, G_VARIANT_TYPE_STRING));
    g_signal_connect(action_.get(), "activate", G_CALLBACK(onActivate), this);
    g_action_map_add_action(G_ACTION_MAP(application), G_ACTION(action_.get()));
  }
  lifetime_.keep(context_.state().addListener([this] { check(); }));
  lifetime_.keep(
      context_.scheduler.every(kKeptCoursesEveryMs, [this] { spawn(refreshKeptCourses()); }));
}

Task<void> QueueNudger::refreshKeptCourses() {
  ServerInfoNotifier& state = context_.state();
  // The timer may fire again while an earlier walk is still awaiting the server; the flag keeps
  // two walks from overlapping.
  if (refreshingKept_ || !state.nudges.enabled) co_return;
  // Taken before the first co_await: the nudger may be destroyed during any of them, so members
  // are touched afterwards only if the token still holds.
  const Lifetime::Token alive = lifetime_.token();
  refreshingKept_ = true;
  try {
    co_await state.refreshWorkCounts();
  } catch (...) {
    // The counts known stay.
  }
  if (!alive) co_return;
  // The ids are copied out first, because the course list may change while the loop below awaits.
  std::vector<CourseId> due;
  const std::int64_t nowUs = context_.scheduler.nowUs();
  for (const Course& course : state.courses()) {
    auto last = keptRefreshedAtUs_.find(course.id);
    if (course.needsGrading.value_or(0) > 0 &&
        (last == keptRefreshedAtUs_.end() || nowUs - last->second >= kKeptCourseRefreshUs))
      due.push_back(course.id);
  }
  for (const CourseId& courseId : due) {
    // One course at a time; each change notifies, and check() tells what waits too long.
    try {
      const std::optional<DateTime> held = co_await state.openCachedCourse(courseId);
      if (alive && held) co_await state.refreshUngraded(courseId);
    } catch (...) {
      std::printf("The waiting work of course %s was not refreshed: %s\n", courseId.text().c_str(),
                  describeError(std::current_exception()).c_str());
    }
    if (!alive) co_return;
    // Also reached after a failure or when no kept copy was found, so such a course waits the full
    // kKeptCourseRefreshUs too. The times live in memory only: after a restart each course with
    // waiting work is due again.
    keptRefreshedAtUs_[courseId] = context_.scheduler.nowUs();
  }
  refreshingKept_ = false;
}

QueueNudger::~QueueNudger() {
  periodic_.disconnect();
  if (!action_) return;
  // The handler holds a plain pointer to this object, so it must go before the object does.
  g_signal_handlers_disconnect_by_data(action_.get(), this);
  if (GApplication* application = g_application_get_default())
    g_action_map_remove_action(G_ACTION_MAP(application), kAction);
}

void QueueNudger::check() {
  ServerInfoNotifier& state = context_.state();
  if (!state.nudges.enabled || !state.currentUser) {
    periodic_.disconnect();
    return;
  }
  // Course ids may recur under another account, whose counts must not silence this one's news.
  if (state.accountEpoch() != account_) {
    notNews_.clear();
    account_ = state.accountEpoch();
  }
  const UserId me = state.currentUser->id;
  auto* window = dynamic_cast<Gtk::Window*>(root_.get_toplevel());
  const bool focused = window && window->is_active();
  const DateTime now = context_.now();
  bool untold = false;
  for (const auto& [courseId, course] : state.courseInfos) {
    if (!course.ta(me)) continue;
    const std::size_t overdue = overdueCount(course, me, state.nudges, now);
    auto record = state.nudgeRecords().find(courseId);
    const std::optional<DateTime> lastTime =
        record == state.nudgeRecords().end() ? std::nullopt : std::optional(record->second.at);
    auto known = notNews_.find(courseId);
    if (known == notNews_.end())
      known = notNews_.emplace(courseId, lastTime ? record->second.told : 0).first;
    std::size_t& notNews = known->second;
    // Told of 5, shrunk to 2, then grown to 4: the lowered mark of 2 makes the 4 news, where a
    // mark left at 5 would hide it.
    notNews = std::min(notNews, overdue);
    if (!focused && nudgeDue(overdue, notNews, lastTime, now)) {
      const std::string body =
          // Translators: "3 submissions in your queue have", then "2 days.".
          formatted(_("%s waited more than %s"),
                    {counted(overdue, "%lu submission in your queue has",
                             "%lu submissions in your queue have"),
                     counted(static_cast<unsigned long>(state.nudges.afterDays), "%lu day.",
                             "%lu days.")});
      try {
        desktopNotifier().send("waiting-" + courseId.text(),
                               formatted(_("Work waiting in %s"), {course.name}), body, kAction,
                               courseId.text());
        // Reached only when sending did not throw; otherwise the mark stays, the work counts as
        // untold and the minute timer tries again.
        state.recordNudge(courseId, {now, overdue});
        notNews = overdue;
      } catch (...) {
        std::printf("A notification could not be sent: %s\n",
                    describeError(std::current_exception()).c_str());
      }
    }
    untold |= overdue > notNews;
  }
  // Looked at again every minute while there is something to tell (the window may lose the
  // focus, a day may pass); no timer otherwise.
  if (!untold)
    periodic_.disconnect();
  else if (!periodic_.connected())
    periodic_ = context_.scheduler.every(kCheckEveryMs, [this] { check(); });
}

void QueueNudger::openOwnQueue(const CourseId& courseId) {
  ServerInfoNotifier& state = context_.state();
  const CourseInfo* course = state.courseInfo(courseId);
  // A notification may be pressed after signing out or when the course is not loaded; then nothing
  // opens.
  if (!course || !state.currentUser) return;
  context_.navigator.push(std::make_unique<StaffPage>(context_, *state.currentUser, courseId));
  if (auto* window = dynamic_cast<Gtk::Window*>(root_.get_toplevel())) window->present();
}

}  // namespace gradeloom
