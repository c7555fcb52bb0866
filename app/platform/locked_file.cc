/*
 * Rewrites a file shared between processes as one locked step: take the lock, read, let the caller
 * compute the new text, then rename a finished copy into place. The lock sits on a separate file
 * because each rename puts a new file at the path, and a lock on the old one would no longer guard
 * it. If the caller's function throws, nothing is written and unwinding releases the lock. That
 * function must not update under the same lock path again, since the second flock would wait for
 * the first forever.
 */
#include "app/platform/locked_file.h"

#include <fcntl.h>
#include <glib.h>
#include <glib/gstdio.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "app/platform/errors.h"

namespace gradeloom {

namespace {

class FileLock {
 public:
  explicit FileLock(const std::string& path)
      : fd_(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600)) {
    if (fd_ < 0) throw StorageError("Cannot open " + path + ": " + std::strerror(errno));
    // A signal can interrupt the wait, which is then simply resumed.
    while (::flock(fd_, LOCK_EX) != 0) {
      if (errno == EINTR) continue;
      // Saved first because close may change errno; the destructor does not run when a constructor
      // throws, so the descriptor is closed by hand.
      const int code = errno;
      ::close(fd_);
      throw StorageError("Cannot lock " + path + ": " + std::strerror(code));
    }
  }
  ~FileLock() { ::close(fd_); }  // closing releases the lock
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

 private:
  int fd_;
};

std::optional<std::string> readIfPresent(const std::string& path) {
  gchar* contents = nullptr;
  gsize length = 0;
  GError* error = nullptr;
  if (!g_file_get_contents(path.c_str(), &contents, &length, &error)) {
    // Only a missing file counts as absent; any other read error throws, so it cannot pass for an
    // empty start.
    const bool missing = g_error_matches(error, G_FILE_ERROR, G_FILE_ERROR_NOENT);
    std::string message = error->message;
    g_error_free(error);
    if (missing) return std::nullopt;
    throw StorageError("Cannot read " + path + ": " + message);
  }
  std::string text(contents, length);
  g_free(contents);
  return text;
}

// Replaces `path` with `contents`, atomically.
void replaceFile(const std::string& path, const std::string& contents) {
  // Beside the target, so the rename stays within one directory; the process id keeps programs'
  // temporary files apart.
  const std::string temporary = path + ".tmp-" + std::to_string(getpid());
  GError* error = nullptr;
  if (!g_file_set_contents_full(temporary.c_str(), contents.data(),
                                static_cast<gssize>(contents.size()),
                                G_FILE_SET_CONTENTS_CONSISTENT, 0600, &error)) {
    std::string message = error->message;
    g_error_free(error);
    throw StorageError("Cannot write " + path + ": " + message);
  }
  if (g_rename(temporary.c_str(), path.c_str()) != 0) {
    const int code = errno;
    g_unlink(temporary.c_str());
    throw StorageError("Cannot replace " + path + ": " + std::strerror(code));
  }
}

}  // namespace

void updateFileLocked(const std::string& path, const std::string& lockPath,
                      const std::function<std::string(const std::optional<std::string>&)>& update) {
  const FileLock lock(lockPath);
  replaceFile(path, update(readIfPresent(path)));
}

void updateOrRemoveFileLocked(
    const std::string& path, const std::string& lockPath,
    const std::function<std::optional<std::string>(const std::optional<std::string>&)>& update) {
  const FileLock lock(lockPath);
  const std::optional<std::string> contents = update(readIfPresent(path));
  if (contents) {
    // An empty string still writes an empty file; only nullopt removes it.
    replaceFile(path, *contents);
  } else if (g_unlink(path.c_str()) != 0 && errno != ENOENT) {
    throw StorageError("Cannot remove " + path + ": " + std::strerror(errno));
  }
}

bool processRunning(long pid) {
  // Signal 0 only tests for existence, and EPERM means the process exists but belongs to someone
  // else. Zero and negative ids would address process groups, so they give false.
  return pid > 0 && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM);
}

}  // namespace gradeloom
