#include "app/platform/files.h"

#include <gio/gio.h>
#include <glib/gstdio.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>

#include "app/platform/errors.h"
#include "app/platform/glib_await.h"
#include "app/platform/gobject_ptr.h"

namespace gradeloom {

Task<std::optional<std::string>> readFile(std::string path) {
  auto file = adopt(g_file_new_for_path(path.c_str()));
  auto result = co_await AsyncCall([&](GAsyncReadyCallback callback, gpointer data) {
    g_file_load_contents_async(file.get(), nullptr, callback, data);
  });
  char* contents = nullptr;
  gsize length = 0;
  GErrorSlot error;
  if (!g_file_load_contents_finish(file.get(), result.get(), &contents, &length, nullptr,
                                   error.out())) {
    if (g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_NOT_FOUND)) co_return std::nullopt;
    throw StorageError("Cannot read " + path + ": " + error.message());
  }
  GCharPtr owned(contents);
  co_return std::string(contents, length);
}

namespace {
// Per target file: the number of the latest write started, and of the latest one in place.
struct WriteOrder {
  unsigned long long started = 0;
  unsigned long long placed = 0;
};
std::map<std::string, WriteOrder>& writeOrders() {
  static std::map<std::string, WriteOrder> orders;
  return orders;
}
}  // namespace

Task<void> writeFileAtomically(std::string path, std::string contents) {
  // Each write goes to a temporary file of its own beside the target and is renamed over it:
  // a reader sees the old file or the new one, whole. Writes may finish out of order; one
  // that finishes after a later one is dropped, so the file ends with the latest contents.
  const unsigned long long number = ++writeOrders()[path].started;
  std::string temporary = path + ".tmp-" + std::to_string(getpid()) + "-" + std::to_string(number);
  auto file = adopt(g_file_new_for_path(temporary.c_str()));
  // The buffer lives in this frame until the write has finished.
  auto result = co_await AsyncCall([&](GAsyncReadyCallback callback, gpointer data) {
    g_file_replace_contents_async(file.get(), contents.data(), contents.size(), nullptr, FALSE,
                                  G_FILE_CREATE_PRIVATE, nullptr, callback, data);
  });
  GErrorSlot error;
  if (!g_file_replace_contents_finish(file.get(), result.get(), nullptr, error.out()))
    throw StorageError("Cannot write " + path + ": " + error.message());
  WriteOrder& order = writeOrders()[path];
  if (number < order.placed) {
    g_unlink(temporary.c_str());
    co_return;
  }
  // One rename call: quick, and in the order the writes reach this point.
  if (g_rename(temporary.c_str(), path.c_str()) != 0) {
    int code = errno;
    g_unlink(temporary.c_str());
    throw StorageError("Cannot replace " + path + ": " + std::strerror(code));
  }
  order.placed = number;
}

Task<void> moveFile(std::string from, std::string to) {
  auto source = adopt(g_file_new_for_path(from.c_str()));
  auto target = adopt(g_file_new_for_path(to.c_str()));
  auto result = co_await AsyncCall([&](GAsyncReadyCallback callback, gpointer data) {
    g_file_move_async(source.get(), target.get(), G_FILE_COPY_OVERWRITE, G_PRIORITY_DEFAULT,
                      nullptr, nullptr, nullptr, callback, data);
  });
  GErrorSlot error;
  if (!g_file_move_finish(source.get(), result.get(), error.out()))
    throw StorageError("Cannot move " + from + ": " + error.message());
}

Task<void> setAsideUnreadable(std::string path, std::string reason, std::string consequence) {
  std::string aside = path + ".unreadable-" + std::to_string(g_get_real_time());
  std::string outcome = "kept it as " + aside;
  try {
    co_await moveFile(path, aside);
  } catch (const StorageError& e) {
    outcome = std::string("could not keep it aside: ") + e.what();
  }
  std::printf("%s could not be loaded (%s); %s and %s.\n", path.c_str(), reason.c_str(),
              outcome.c_str(), consequence.c_str());
  std::fflush(stdout);
}

}  // namespace gradeloom
