/*
 * Hands a notification to the default GApplication, or prints its title when no registered
 * application can send it.
 */
#include "app/platform/application_notifier.h"

#include <gio/gio.h>

#include <cstdio>

#include "app/platform/gobject_ptr.h"

namespace gradeloom {

void ApplicationNotifier::send(const std::string& id, const std::string& title,
                               const std::string& body, const std::string& action,
                               const std::string& target) {
  GApplication* application = g_application_get_default();
  if (!application || !g_application_get_is_registered(application)) {
    std::printf("Notification not shown (no application): %s\n", title.c_str());
    std::fflush(stdout);
    return;
  }
  GObjectPtr<GNotification> notification(g_notification_new(title.c_str()));
  g_notification_set_body(notification.get(), body.c_str());
  // An action "open" becomes "app.open"; the application's action must take a string parameter, as
  // "s" declares.
  g_notification_set_default_action_and_target(notification.get(), ("app." + action).c_str(), "s",
                                               target.c_str());
  // A later notification with the same id replaces the earlier one.
  g_application_send_notification(application, id.c_str(), notification.get());
}

}  // namespace gradeloom
