/*
 * Holds the process's one set of platform services and hands them out by reference. Start-up code
 * fills the slots of platform(), and the accessors check their slot on each call. A registration
 * that throws is reported and swallowed, so a slot it left empty shows up later as a StorageError
 * at first use.
 */
#include "app/platform/platform_services.h"

#include <cstdio>

#include "app/platform/errors.h"

namespace gradeloom {

namespace {
template <typename T>
T& require(const std::unique_ptr<T>& service, const char* what) {
  // For an empty paths slot the message reads "No path provider is registered".
  if (!service) throw StorageError(std::string("No ") + what + " is registered");
  return *service;
}
}  // namespace

PlatformServices& platform() {
  static PlatformServices services;
  return services;
}

PathProvider& paths() { return require(platform().paths, "path provider"); }
KeyValueStore& keyValueStore() { return require(platform().keyValueStore, "key-value store"); }
SecureStore& secureStore() { return require(platform().secureStore, "secure key store"); }
UrlLauncher& urlLauncher() { return require(platform().urlLauncher, "URL launcher"); }
DesktopNotifier& desktopNotifier() { return require(platform().notifier, "desktop notifier"); }

void registerPlatformService(const std::string& implementationName,
                             const std::function<void()>& registration) {
  try {
    registration();
  } catch (...) {
    std::printf(
        "`%s` threw an error: %s. The app may not work as expected until you remove this "
        "implementation from the project's dependencies.\n",
        implementationName.c_str(), describeError(std::current_exception()).c_str());
    // Output to a pipe or file is buffered, so the line is pushed out at once.
    std::fflush(stdout);
  }
}

}  // namespace gradeloom
