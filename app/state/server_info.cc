// Construction, connection settings and notification.
#include "app/state/server_info.h"

#include "app/platform/platform_services.h"

namespace gradeloom {

ServerInfoNotifier::ServerInfoNotifier()
    : client_(std::make_unique<HttpClient>()),
      ownScheduler_(std::make_unique<MainLoopScheduler>()),
      scheduler_(ownScheduler_.get()) {
  spawn(readPrefs());
}

ServerInfoNotifier::~ServerInfoNotifier() = default;

Task<void> ServerInfoNotifier::readPrefs() {
  co_await loadCourseData();
  if (auto host = co_await keyValueStore().getString(kServerKey)) hostname = std::move(host);
  if (auto stored = co_await secureStore().read(kTokenKey)) token = std::move(stored);
  notifyListeners();
}

Task<void> ServerInfoNotifier::setPrefs(std::optional<std::string> host,
                                        std::optional<std::string> apiToken) {
  // Both fields change before the first wait: callers send requests right after calling.
  hostname = host;
  token = apiToken;
  if (host) co_await keyValueStore().setString(kServerKey, *host);
  if (apiToken) co_await secureStore().write(kTokenKey, *apiToken);
  co_await saveCourseData();
  notifyListeners();
}

}  // namespace gradeloom
