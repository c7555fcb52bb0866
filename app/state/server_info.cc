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
  // This starts in the constructor; the object may be gone after any wait.
  Lifetime::Token alive = lifetime_.token();
  co_await loadCourseData();
  if (!alive) co_return;
  auto host = co_await keyValueStore().getString(kServerKey);
  if (!alive) co_return;
  if (host) hostname = std::move(host);
  auto stored = co_await secureStore().read(kTokenKey);
  if (!alive) co_return;
  if (stored) token = std::move(stored);
  notifyListeners();
}

Task<void> ServerInfoNotifier::setPrefs(std::optional<std::string> host,
                                        std::optional<std::string> apiToken) {
  // Both fields change before the first wait: callers send requests right after calling.
  hostname = host;
  token = apiToken;
  Lifetime::Token alive = lifetime_.token();
  if (host) co_await keyValueStore().setString(kServerKey, *host);
  if (apiToken) co_await secureStore().write(kTokenKey, *apiToken);
  if (!alive) co_return;
  co_await saveCourseData();
  if (!alive) co_return;
  notifyListeners();
}

}  // namespace gradeloom
