// Desktop notifications through the running GApplication (the desktop's notification service
// shows them; pressing one activates the application's action).
#pragma once

#include "app/platform/platform_services.h"

namespace gradeloom {

class ApplicationNotifier : public DesktopNotifier {
 public:
  // Without a registered application the notification is only printed on the console.
  void send(const std::string& id, const std::string& title, const std::string& body,
            const std::string& action, const std::string& target) override;
};

}  // namespace gradeloom
