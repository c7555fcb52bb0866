// Tells the signed-in staff member, through a desktop notification, when their own queue in a
// course opened in this run gains work that has waited longer than the settings allow: at most
// once a day per course, and not while the window has the focus. Pressing the notification
// shows that course's queue for them.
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

  // Looks at every course's queue now (also done on every change of the state).
  void check();
  // What pressing the notification does: the user's queue in the course, the window in front.
  void openOwnQueue(const CourseId& courseId);

 private:
  AppContext& context_;
  Gtk::Widget& root_;
  // Per course: how many items were overdue when last looked at, and when it was last told.
  std::map<CourseId, std::size_t> overdueSeen_;
  std::map<CourseId, DateTime> lastNudged_;
  GObjectPtr<GSimpleAction> action_;
  Lifetime lifetime_;
};

}  // namespace gradeloom
