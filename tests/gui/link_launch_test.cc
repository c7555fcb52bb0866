// The URL launcher plugin opens an address in the desktop's handler for it, for the window the
// user works in: the handler is started with a startup notification of that display (which lets
// the browser come in front), not as a background program.
#include <glib/gstdio.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "engine/plugins/url_launcher/url_launcher_plugin.h"
#include "tests/support/gui_support.h"

namespace gradeloom {
namespace {

using testing::runUntil;

// A file that can't be opened reads as an empty string, with no error raised.
std::string readFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The temporary stream closes at the end of the statement, so the text is written out before the
// caller goes on to change the file's mode or have it run.
void writeFile(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

class LinkLaunchTest : public testing::GuiFixture {
 protected:
  // A handler for https addresses that writes down how it was started.
  void installRecordingBrowser() {
    const std::string applications = std::string(g_get_user_data_dir()) + "/applications";
    g_mkdir_with_parents(applications.c_str(), 0700);
    g_mkdir_with_parents(g_get_user_config_dir(), 0700);
    const std::string script = applications + "/record-launch.sh";
    // The script writes two lines, the startup id (empty when none was given) and the address. It
    // writes them to a ".part" file and renames that, so a test waiting for the final name never
    // reads a half-written record.
    writeFile(script, "#!/bin/sh\nprintf '%s\\n%s\\n' \"${DESKTOP_STARTUP_ID:-}\" \"$1\" > \"" +
                          launched_ + ".part\" && mv \"" + launched_ + ".part\" \"" + launched_ +
                          "\"\n");
    // The desktop entry's Exec names the script itself, so it must be executable.
    g_chmod(script.c_str(), 0700);
    // %u becomes the address, which the script sees as $1. StartupNotify=true declares that the
    // handler takes part in startup notification; the id reaches it in DESKTOP_STARTUP_ID.
    writeFile(applications + "/record-launch.desktop",
              "[Desktop Entry]\nType=Application\nName=Recorder\nExec=" + script +
                  " %u\nMimeType=x-scheme-handler/https;\nStartupNotify=true\n");
    writeFile(std::string(g_get_user_config_dir()) + "/mimeapps.list",
              "[Default Applications]\nx-scheme-handler/https=record-launch.desktop\n");
  }

  // The microsecond clock in the name keeps a record left by an earlier run from being taken for
  // this one.
  std::string launched_ = std::string(g_get_tmp_dir()) + "/gradeloom-launched-" +
                          std::to_string(g_get_monotonic_time());
};

TEST_F(LinkLaunchTest, TheBrowserIsStartedForTheWindowOnItsDisplay) {
  installRecordingBrowser();
  openApp();
  ASSERT_TRUE(runUntil([this] { return window().is_active(); }));

  GlPluginRegistry* registry = gl_plugin_registry_new();
  GlPluginRegistrar* registrar =
      gl_plugin_registry_get_registrar_for_plugin(registry, URL_LAUNCHER_PLUGIN_NAME);
  url_launcher_plugin_register_with_registrar(registrar);
  gl_plugin_registrar_free(registrar);
  struct Answer {
    bool done = false;
    bool launched = false;
  } answer;
  const std::string url = "https://canvas.example.edu/courses/118/gradebook/speed_grader";
  gl_plugin_registry_invoke_method(
      registry, URL_LAUNCHER_PLUGIN_NAME, "launch", g_variant_new("(s)", url.c_str()),
      [](GVariant* result, const GError*, gpointer data) {
        auto* answer = static_cast<Answer*>(data);
        answer->done = true;
        // Without a result `launched` stays false, so an error reply ends the wait below and then
        // fails the check on it.
        if (result) g_variant_get(result, "(b)", &answer->launched);
      },
      &answer);
  ASSERT_TRUE(runUntil([&] { return answer.done; }));
  EXPECT_TRUE(answer.launched);
  // The handler is a process of its own and may still be running when the answer arrives, so its
  // record is waited for separately.
  ASSERT_TRUE(runUntil([&] { return g_file_test(launched_.c_str(), G_FILE_TEST_EXISTS); }));
  const std::string record = readFile(launched_);
  const std::string startupId = record.substr(0, record.find('\n'));
  EXPECT_NE(startupId.find("_TIME"), std::string::npos)
      << "started with the display's startup notification: " << record;
  EXPECT_NE(record.find(url), std::string::npos) << record;
  gl_plugin_registry_free(registry);
  std::remove(launched_.c_str());
}

}  // namespace
}  // namespace gradeloom
