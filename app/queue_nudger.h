// Tells the signed-in staff member, through a desktop notification, when their own queue in a
// course opened in this run holds more work that has waited longer than the settings allow than
// the course's last notification told of (kept on disk): at most once a day per course, and not
// while the window has the focus. It looks at every change of the state, and every minute while
// some course holds such work not told yet, so work waiting when the course opened is told
// within a minute after the window loses the focus.
// Pressing the notification shows that course's queue for them.
// Courses kept on this computer are looked at too, opened or not: once a day each, where Canvas
// says something waits there, their waiting work is refreshed in the background, one course at
// a time.
#pragma once

#include <gio/gio.h>
#include <gtkmm.h>

#include <map>
#include <string>

#include "app/platform/gobject_ptr.h"
#include "app/platform/lifetime.h"
#include "app/views/app_context.h"

namespace gradeloom {

class QueueNudger {
 public:
  // The action pressing a notification runs, with the course id as its target.
  static constexpr const char* kAction = "show-own-queue";

  // `root` is the widget whose window must not have the focus.
  QueueNudger(AppContext& context, Gtk::Widget& root);
  ~QueueNudger();
  QueueNudger(const QueueNudger&) = delete;
  QueueNudger& operator=(const QueueNudger&) = delete;

  // Looks at every course's queue now (also done on every change of the state, and every
  // kCheckEveryMs while work waits to be told).
  void check();
  static constexpr unsigned kCheckEveryMs = 60000;
  // How often the kept courses are looked at, and how long a refresh of one holds.
  static constexpr unsigned kKeptCoursesEveryMs = 10 * 60000;
  static constexpr std::int64_t kKeptCourseRefreshUs = 24LL * 3600 * 1000000;
  // What pressing the notification does: the user's queue in the course, the window in front.
  void openOwnQueue(const CourseId& courseId);

 private:
  AppContext& context_;
  Gtk::Widget& root_;
  // Per course: how many overdue items are not news (what the last notification told of, or
  // fewer once the queue has shrunk since).
  std::map<CourseId, std::size_t> notNews_;
  // Refreshes each course's waiting work where Canvas says some waits and the last refresh here
  // is more than a day old.
  Task<void> refreshKeptCourses();
  std::map<CourseId, std::int64_t> keptRefreshedAtUs_;
  bool refreshingKept_ = false;
  // The account those are of (the state object's epoch).
  std::uint64_t account_ = 0;
  sigc::connection periodic_;
  GObjectPtr<GSimpleAction> action_;
  Lifetime lifetime_;
};

}  // namespace gradeloom
