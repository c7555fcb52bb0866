// The platform services that the application library uses, registered at start-up.
//
// Each is a narrow interface so that tests can run the state layer against the real
// implementations in a private session, or substitute what cannot run there.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/platform/task.h"

namespace gradeloom {

// Where the application keeps its per-user files.
class PathProvider {
 public:
  virtual ~PathProvider() = default;
  // The application-support directory, created with its parents when missing.
  virtual Task<std::string> applicationSupportDirectory() = 0;
  // The folder for what can be fetched again (kept loads), created with its parents, readable
  // by the user alone.
  virtual Task<std::string> cacheDirectory() = 0;
  // The user's documents directory, or nothing when it is not known.
  virtual Task<std::optional<std::string>> documentsDirectory() = 0;
};

// A small per-user key-value store for plain settings (never secrets).
class KeyValueStore {
 public:
  virtual ~KeyValueStore() = default;
  virtual Task<std::optional<std::string>> getString(std::string key) = 0;
  virtual Task<void> setString(std::string key, std::string value) = 0;
  // Forgets the key (nothing when it is not stored).
  virtual Task<void> remove(std::string key) = 0;
};

// The secure key store: one secret string per key.
class SecureStore {
 public:
  virtual ~SecureStore() = default;
  virtual Task<std::optional<std::string>> read(std::string key) = 0;
  virtual Task<void> write(std::string key, std::string value) = 0;
  // Deletes the secret (nothing when it is not stored).
  virtual Task<void> remove(std::string key) = 0;
};

// Opens an address in the desktop's browser; false when nothing could open it.
class UrlLauncher {
 public:
  virtual ~UrlLauncher() = default;
  virtual Task<bool> launch(std::string url) = 0;
};

// Desktop notifications: pressing one runs the application's action "app.<action>" with a
// text target.
class DesktopNotifier {
 public:
  virtual ~DesktopNotifier() = default;
  // Shows the notification, replacing an earlier one of the same id.
  virtual void send(const std::string& id, const std::string& title, const std::string& body,
                    const std::string& action, const std::string& target) = 0;
};

struct PlatformServices {
  std::unique_ptr<PathProvider> paths;
  std::unique_ptr<KeyValueStore> keyValueStore;
  std::unique_ptr<SecureStore> secureStore;
  std::unique_ptr<UrlLauncher> urlLauncher;
  std::unique_ptr<DesktopNotifier> notifier;
};

// The process-wide services. A missing one fails with StorageError when used.
PlatformServices& platform();
PathProvider& paths();
KeyValueStore& keyValueStore();
SecureStore& secureStore();
UrlLauncher& urlLauncher();
DesktopNotifier& desktopNotifier();

// Runs one registration step; when it throws, prints a line naming the implementation and
// goes on, so that one broken service does not stop the program from starting.
void registerPlatformService(const std::string& implementationName,
                             const std::function<void()>& registration);

}  // namespace gradeloom
