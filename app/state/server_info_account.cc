// Whose files this computer reads and writes: the account Canvas names for the held host and
// token. Entering an account, and removing its files at Sign Out.
#include <glib.h>
#include <glib/gstdio.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "app/platform/errors.h"
#include "app/platform/files.h"
#include "app/platform/locked_file.h"
#include "app/platform/platform_services.h"
#include "app/state/account/account_folder.h"
#include "app/state/server_info.h"
#include "app/state/sync/pending_file.h"

namespace gradeloom {

namespace {

// Whether the name starts with the prefix and ends with the suffix; a prefix and suffix that
// are the same name the one file of that name.
bool named(const std::string& file, const std::string& prefix, const std::string& suffix) {
  if (prefix == suffix) return file == prefix;
  return file.size() >= prefix.size() + suffix.size() && file.rfind(prefix, 0) == 0 &&
         file.compare(file.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// "<folder>/<name>", built in place (called once per file of a folder).
std::string inFolder(const std::string& folder, const std::string& name) {
  std::string path;
  path.reserve(folder.size() + 1 + name.size());
  path += folder;
  path += '/';
  path += name;
  return path;
}

// The plain files of the folder whose names have the prefix and the suffix.
std::vector<std::string> filesNamed(const std::string& folder, const std::string& prefix,
                                    const std::string& suffix) {
  std::vector<std::string> found;
  GDir* dir = g_dir_open(folder.c_str(), 0, nullptr);
  if (!dir) return found;
  while (const char* name = g_dir_read_name(dir)) {
    const std::string path = inFolder(folder, name);
    if (named(name, prefix, suffix) && g_file_test(path.c_str(), G_FILE_TEST_IS_REGULAR))
      found.push_back(name);
  }
  g_dir_close(dir);
  return found;
}

void removeFiles(const std::string& folder, const std::string& prefix, const std::string& suffix) {
  for (const std::string& name : filesNamed(folder, prefix, suffix))
    g_unlink(inFolder(folder, name).c_str());
}

// Moves the files into `to`, except those it already has (kept where they are: nothing is
// overwritten). Returns whether `to` had any.
bool moveFiles(const std::string& from, const std::string& to, const std::string& prefix,
               const std::string& suffix) {
  bool had = false;
  for (const std::string& name : filesNamed(from, prefix, suffix)) {
    const std::string target = inFolder(to, name);
    if (g_file_test(target.c_str(), G_FILE_TEST_EXISTS)) {
      had = true;
      continue;
    }
    if (g_rename(inFolder(from, name).c_str(), target.c_str()) != 0)
      std::fprintf(stderr, "Cannot move %s/%s into the account's folder\n", from.c_str(),
                   name.c_str());
  }
  return had;
}

}  // namespace

std::string ServerInfoNotifier::newWriterName() {
  static unsigned made = 0;
  return std::to_string(getpid()) + "-" + std::to_string(g_get_real_time()) + "-" +
         std::to_string(++made);
}

std::string ServerInfoNotifier::accountPathIn(const std::string& base) const {
  if (accountDir_.empty()) return base;
  std::string path = inFolder(base, accountDir_);
  if (g_mkdir_with_parents(path.c_str(), 0700) != 0)
    throw StorageError("Cannot create " + path + ": " + g_strerror(errno));
  return path;
}

Task<void> ServerInfoNotifier::enterAccount(UserId userId) {
  const Running running(*this);
  Lifetime::Token alive = lifetime_.token();
  if (!hostname) co_return;
  std::string folder = accountFolderName(*hostname, userId);
  if (folder == accountDir_) co_return;
  std::string data;
  std::string cache;
  try {
    data = co_await _localPath();
    cache = co_await paths().cacheDirectory();
  } catch (const StorageError& e) {
    std::fprintf(stderr, "%s\n", e.what());
    co_return;
  }
  if (!alive || !hostname || folder == accountDir_) co_return;
  const bool fromUnknown = accountDir_.empty();
  // Writes under way for the files used so far remove what they write.
  ++accountGeneration_;
  accountDir_ = folder;
  accountUser_ = userId;
  // Whether the account's folder holds files that this run has not read.
  bool unread = !fromUnknown;
  try {
    if (fromUnknown) {
      // What was kept before Canvas named the user is this account's.
      const std::string dataFolder = accountPathIn(data);
      unread = moveFiles(data, dataFolder, "pending-", ".json");
      unread = moveFiles(data, dataFolder, kPreferencesFile, kPreferencesFile) || unread;
      moveFiles(data, dataFolder, kNudgesFile, kNudgesFile);
      moveFiles(cache, accountPathIn(cache), "course-", ".kept");
      g_unlink((data + "/pending.lock").c_str());
    }
  } catch (const StorageError& e) {
    std::fprintf(stderr, "%s\n", e.what());
  }
  if (!fromUnknown) {
    // Nothing of another account stays: its changes are not this one's to send (they stay in
    // its folder), and its courses are read again from this one's list.
    leaveAccountData();
    prefs.reset();
  }
  for (auto& [id, syncer] : syncers_) syncer->sync().pendingWritten.clear();
  try {
    co_await keyValueStore().setString(kUserKey, userId.text());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "Cannot store whose files these are: %s\n", e.what());
  }
  if (!alive) co_return;
  if (unread) {
    co_await readAccountFiles();
    co_return;
  }
  // The files moved hold what this run read; what it has changed since is written again.
  for (auto& [id, syncer] : syncers_)
    if (!syncer->sync().pending.empty()) keepPending(CourseId(id));
  try {
    co_await saveCourseData();
  } catch (const StorageError& e) {
    std::fprintf(stderr, "Cannot keep the course list: %s\n", e.what());
  }
}

Task<void> ServerInfoNotifier::readAccountFiles() {
  Lifetime::Token alive = lifetime_.token();
  pendingRestored_ = false;
  // Beside the rest: nothing waits for it.
  spawn(loadNudgeRecords());
  co_await loadCourseData();
  if (!alive) co_return;
  co_await restorePending();
  if (!alive) co_return;
  notifyListeners();
}

Task<void> ServerInfoNotifier::identifyAccount() {
  try {
    co_await getSelf();
  } catch (const std::exception& e) {
    // Offline, or the token refused: the files stay where they are until Canvas answers.
    std::fprintf(stderr, "Canvas has not said whose token this is yet: %s\n", e.what());
  }
}

Task<void> ServerInfoNotifier::writeAccountFile(std::string path, std::string text,
                                                std::uint64_t account) {
  if (account != accountGeneration_) co_return;
  co_await writeFileAtomically(path, std::move(text));
  // Signed out while it was written: what it wrote belongs to nobody now.
  if (account != accountGeneration_) g_unlink(path.c_str());
}

Task<void> ServerInfoNotifier::forgetAccountFiles() {
  // Writes already under way remove what they wrote; no new one starts for the old account.
  ++accountGeneration_;
  cached_.clear();
  for (auto& [id, syncer] : syncers_) {
    CourseSync& sync = syncer->sync();
    sync.pending = PendingChanges{};
    sync.pendingWritten.clear();
    sync.adoptedPending.clear();
    sync.stopTimers();
  }
  try {
    const std::string data = co_await _localPath();
    const std::string cache = co_await paths().cacheDirectory();
    // Every course's, listed or not, in the account's folder and where files were kept before
    // Canvas named the user.
    // What other running copies of the program for this account keep stays theirs.
    auto running = [](const std::string& writer) {
      return processRunning(std::atol(writer.c_str()));
    };
    for (const std::string& folder : {data, accountPathIn(data)}) {
      const std::string lock = folder + "/pending.lock";
      for (const std::string& name : filesNamed(folder, "pending-", ".json"))
        updateOrRemoveFileLocked(inFolder(folder, name), lock, [&](const auto& current) {
          return pendingTextOfOthers(current, writer_, running);
        });
      if (filesNamed(folder, "pending-", ".json").empty()) g_unlink(lock.c_str());
      g_unlink(inFolder(folder, kNudgesFile).c_str());
    }
    for (const std::string& folder : {cache, accountPathIn(cache)})
      removeFiles(folder, "course-", ".kept");
  } catch (const StorageError& e) {
    std::fprintf(stderr, "%s\n", e.what());
  }
}

}  // namespace gradeloom
