/*
 * Turns the GLib main loop for tests and sets up the private environment they run in. Waiting
 * rests on runUntil, with await and drainMainLoop layered on it. PlatformFixture points the
 * process's environment at a temporary tree before creating the platform, and SimulatorFixture
 * starts the simulator on top. Teardown goes the other way, draining callbacks before the objects
 * go. The other helpers read, write and normalise files for tests to compare.
 */
#include "tests/support/test_environment.h"

#include <glib/gstdio.h>
#include <libsecret/secret.h>

#include <fstream>
#include <sstream>

#include "app/platform/gobject_ptr.h"
#include "app/platform/platform_services.h"
#include "app/platform/xdg_paths.h"
#include "app/state/account/account_folder.h"
#include "app/state/config/config_file.h"
#include "app/state/course/course_cache.h"
#include "engine/plugins/secure_storage/secure_storage_plugin.h"

namespace gradeloom::testing {

// The condition is tested before the deadline, so one that already holds returns true without
// turning the loop, and one met during a last, late iteration still counts.
bool runUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  GMainContext* context = g_main_context_default();
  // A ticking source keeps the loop turning so that the deadline is noticed.
  guint tick = g_timeout_add(
      5, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
  bool met = true;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) {
      met = false;
      break;
    }
    g_main_context_iteration(context, TRUE);
  }
  g_source_remove(tick);
  return met;
}

void drainMainLoop(std::chrono::milliseconds duration) {
  auto deadline = std::chrono::steady_clock::now() + duration;
  // The condition itself ends the wait; the doubled limit only has to lie beyond it, as 40 ms does
  // for a 20 ms drain.
  runUntil([&] { return std::chrono::steady_clock::now() > deadline; }, duration * 2);
}

void await(Task<void> task) {
  bool finished = false;
  std::exception_ptr error;
  // State comes in as parameters because a coroutine's frame keeps those but not a lambda's
  // captures. Success and failure both set the flag, so a throwing task ends the wait too.
  auto runner = [](Task<void> t, std::exception_ptr* e, bool* f) -> Task<void> {
    try {
      co_await std::move(t);
    } catch (...) {
      *e = std::current_exception();
    }
    *f = true;
  };
  spawn(runner(std::move(task), &error, &finished));
  if (!runUntil([&] { return finished; })) throw std::runtime_error("task timed out");
  if (error) std::rethrow_exception(error);
}

namespace {
// Goes depth first, since g_rmdir removes only empty directories. The directory test follows
// symbolic links, so links are checked for and unlinked themselves, leaving their targets alone.
void removeTree(const std::string& path) {
  GDir* dir = g_dir_open(path.c_str(), 0, nullptr);
  if (dir) {
    while (const char* name = g_dir_read_name(dir)) {
      std::string child = path + "/" + name;
      if (g_file_test(child.c_str(), G_FILE_TEST_IS_DIR) &&
          !g_file_test(child.c_str(), G_FILE_TEST_IS_SYMLINK))
        removeTree(child);
      else
        g_unlink(child.c_str());
    }
    g_dir_close(dir);
  }
  g_rmdir(path.c_str());
}

// The keyring of the test session is shared by all tests: start each without a token.
void clearToken() {
  secret_password_clear_sync(secure_storage_plugin_schema(), nullptr, nullptr, "key",
                             "Canvas_Token", nullptr);
}
}  // namespace

void PlatformFixture::SetUp() {
  gchar* dir = g_dir_make_tmp("gradeloom-test-XXXXXX", nullptr);
  ASSERT_NE(dir, nullptr);
  root_ = dir;
  g_free(dir);
  g_setenv("HOME", (root_ + "/home").c_str(), TRUE);
  g_setenv("XDG_DATA_HOME", dataHome().c_str(), TRUE);
  g_setenv("XDG_CONFIG_HOME", (root_ + "/config").c_str(), TRUE);
  g_setenv("XDG_CACHE_HOME", (root_ + "/cache").c_str(), TRUE);
  g_mkdir_with_parents((root_ + "/home").c_str(), 0700);
  // A documents folder of the test's own (GLib caches the user folders: read them again).
  g_mkdir_with_parents((root_ + "/config").c_str(), 0700);
  g_file_set_contents((root_ + "/config/user-dirs.dirs").c_str(),
                      "XDG_DOCUMENTS_DIR=\"$HOME/Documents\"\n", -1, nullptr);
  g_reload_user_special_dirs_cache();
  platform_ = std::make_unique<StandalonePlatform>();
  clearToken();
}

void PlatformFixture::TearDown() {
  drainMainLoop(std::chrono::milliseconds(20));
  platform_.reset();
  removeTree(root_);
}

std::string PlatformFixture::supportDir() const { return applicationSupportPath(); }

// `name` may hold folders, as accountFile() returns; they are created from the joined path.
// Existing contents are replaced, and the temporary stream closes with the statement, so a read
// straight after sees the text.
void PlatformFixture::writeSupportFile(const std::string& name, const std::string& contents) {
  GCharPtr folder(g_path_get_dirname((supportDir() + "/" + name).c_str()));
  g_mkdir_with_parents(folder.get(), 0700);
  std::ofstream(supportDir() + "/" + name) << contents;
}

// Nullopt means the file could not be opened; an empty file gives an empty string.
std::optional<std::string> PlatformFixture::readSupportFile(const std::string& name) {
  std::ifstream in(supportDir() + "/" + name);
  if (!in) return std::nullopt;
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string SimulatorFixture::accountFile(const std::string& name, const std::string& userId) {
  return accountFolderName(sim().authority(), UserId(userId)) + "/" + name;
}

canvas_sim::Json SimulatorFixture::dataSet() { return canvas_sim::sampleDataSet(); }

void SimulatorFixture::SetUp() {
  PlatformFixture::SetUp();
  // SetUp runs after construction, so a derived fixture's dataSet() override takes effect here.
  sim_ = std::make_unique<canvas_sim::Simulator>(dataSet());
  g_setenv("SSL_CERT_FILE", sim_->certificatePath().c_str(), TRUE);
}

void SimulatorFixture::TearDown() {
  drainMainLoop(std::chrono::milliseconds(20));
  sim_.reset();
  PlatformFixture::TearDown();
}

namespace {
template <typename Map>
void dropStamps(Map& map) {
  for (auto& [key, entry] : map) {
    if (!entry.otherMembers.is_object()) continue;
    entry.otherMembers.erase("stamp");
    // An object emptied by the erase becomes null: {"stamp":1} ends as null, {"stamp":1,"x":2} as
    // {"x":2}.
    if (entry.otherMembers.empty()) entry.otherMembers = nullptr;
  }
}
}  // namespace

std::string withoutStamps(const std::string& configText) {
  ConfigFile config = ConfigFile::fromText(configText);
  dropStamps(config.assignments);
  dropStamps(config.students);
  dropStamps(config.groups);
  return compactJson(config.toJson());
}

namespace {
// Matches the prefix at the start of the entry only, and lists `dir` itself without its
// subfolders, so `name` must be a plain file name. The order is the directory's, unsorted; a
// missing folder gives no names.
std::vector<std::string> asideNames(const std::string& dir, const std::string& name) {
  std::vector<std::string> names;
  GDir* listing = g_dir_open(dir.c_str(), 0, nullptr);
  if (!listing) return names;
  while (const char* entry = g_dir_read_name(listing))
    if (std::string(entry).rfind(name + ".unreadable-", 0) == 0) names.push_back(entry);
  g_dir_close(listing);
  return names;
}
}  // namespace

std::vector<std::string> PlatformFixture::keptAside(const std::string& name) {
  std::vector<std::string> contents;
  // A file that can't be read adds an empty text, so the size still equals the number of files
  // found.
  for (const std::string& aside : asideNames(supportDir(), name))
    contents.push_back(readSupportFile(aside).value_or(""));
  return contents;
}

void PlatformFixture::removeAside(const std::string& name) {
  for (const std::string& aside : asideNames(supportDir(), name))
    g_unlink((supportDir() + "/" + aside).c_str());
}

CourseInfo ConnectedFixture::keptCourse(const CourseId& courseId) {
  CourseInfo kept("kept");
  // A write of the copy may still be in flight; reading before the state is idle could find an old
  // file or none.
  runUntil([this] { return !state().busy(); });
  const std::string path = await(paths().cacheDirectory()) + "/" +
                           accountFolderName(sim().authority(), "2411") + "/" +
                           courseCacheFileName(courseId);
  gchar* bytes = nullptr;
  gsize size = 0;
  if (!g_file_get_contents(path.c_str(), &bytes, &size, nullptr)) {
    ADD_FAILURE() << "no kept copy at " << path;
    return kept;
  }
  const std::string text(bytes, size);
  g_free(bytes);
  fillFromCache(kept, courseId, text);
  return kept;
}

}  // namespace gradeloom::testing
