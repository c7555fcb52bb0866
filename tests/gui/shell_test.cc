/*
 * Checks the GTK shell around the engine view: which title style it picks, what it does with a
 * command line, how it stores a window's size and maximized state, and how the engine project
 * holds its arguments. The command-line tests go through one helper that handles an argument
 * vector, copies the results out and destroys the window it finds. The window-state test runs
 * windows one after another against one state file in a temporary folder, so each step depends on
 * what the step before left there. These tests share the process, its environment and its
 * application registration.
 */
#include <gtest/gtest.h>

#include "engine/engine_view.h"
#include "shell/my_application.h"

namespace {

struct TitleCase {
  gboolean x11;
  const char* windowManager;
  gboolean headerBar;
};

class TitleStyleTest : public ::testing::TestWithParam<TitleCase> {};

TEST_P(TitleStyleTest, HeaderBarOnlyUnderGnomeShellOrOffX11) {
  EXPECT_EQ(my_application_use_header_bar(GetParam().x11, GetParam().windowManager),
            GetParam().headerBar);
}

// The name counts only on X11 and must match exactly: "gnome shell" gives FALSE there, while off
// X11 even "KWin" or no name gives TRUE.
INSTANTIATE_TEST_SUITE_P(
    Cases, TitleStyleTest,
    ::testing::Values(TitleCase{TRUE, "GNOME Shell", TRUE}, TitleCase{TRUE, "Mutter", FALSE},
                      TitleCase{TRUE, "gnome shell", FALSE}, TitleCase{TRUE, nullptr, FALSE},
                      TitleCase{FALSE, nullptr, TRUE}, TitleCase{FALSE, "KWin", TRUE}));

struct CommandLineRun {
  std::vector<std::string> kept;
  // Neither 0 nor 1, the two values the tests look for, so a status that was never written is not
  // taken for a result.
  int status = -1;
  unsigned windows = 0;
};

// Handles a command line the way g_application_run does. Only the first application of the
// process registers: later ones find the object path taken, which is a failed registration.
CommandLineRun runCommandLine(std::vector<const char*> argv) {
  g_autoptr(MyApplication) app = my_application_new();
  // g_strdupv copies up to a NULL entry, so the vector needs one at its end.
  argv.push_back(nullptr);
  gchar** arguments = g_strdupv(const_cast<gchar**>(argv.data()));
  // The handler gets the address of this second pointer and may change it; `arguments` keeps the
  // start for g_strfreev.
  gchar** handed = arguments;
  CommandLineRun run;
  // Calling the class's handler directly leaves out the main loop, which g_application_run would
  // stay in while a window is open.
  gboolean handled =
      G_APPLICATION_GET_CLASS(app)->local_command_line(G_APPLICATION(app), &handed, &run.status);
  EXPECT_TRUE(handled) << "the command line is always handled locally";
  char** kept = my_application_get_entrypoint_arguments(app);
  EXPECT_NE(kept, nullptr) << "no arguments gives an empty vector, not NULL";
  for (char** a = kept; a && *a; ++a) run.kept.emplace_back(*a);

  GList* windows = gtk_application_get_windows(GTK_APPLICATION(app));
  // Counted before the window is destroyed below, since GTK owns this list and changes it when a
  // window goes.
  run.windows = g_list_length(windows);
  if (windows) {
    GtkWindow* window = GTK_WINDOW(windows->data);
    gint width = 0, height = 0;
    gtk_window_get_default_size(window, &width, &height);
    EXPECT_EQ(width, 1280);
    EXPECT_EQ(height, 720);
    // Xvfb has no window manager: a plain title.
    EXPECT_STREQ(gtk_window_get_title(window), "gradeloom");
    GtkWidget* child = gtk_bin_get_child(GTK_BIN(window));
    EXPECT_TRUE(child && GL_IS_ENGINE_VIEW(child)) << "the engine view is the only child";
    gtk_widget_destroy(GTK_WIDGET(window));
  }
  g_strfreev(arguments);
  return run;
}

TEST(ShellCommandLine, HandsOnEverythingAfterTheProgramName) {
  CommandLineRun run = runCommandLine({"gradeloom", "a", "b"});
  EXPECT_EQ(run.kept, (std::vector<std::string>{"a", "b"}));
  // The status is 0 only if no earlier test in the process registered, so the window is expected
  // only then; the arguments are kept either way.
  if (run.status == 0) {
    EXPECT_EQ(run.windows, 1u);
  }
  EXPECT_EQ(runCommandLine({"gradeloom"}).kept, std::vector<std::string>{});
}

TEST(ShellCommandLine, AFailedRegistrationExitsWithOneAndOpensNoWindow) {
  // Takes the object path, so the next run fails to register even when this test runs alone.
  runCommandLine({"gradeloom"});
  CommandLineRun second = runCommandLine({"gradeloom", "x"});
  EXPECT_EQ(second.status, 1);
  EXPECT_EQ(second.windows, 0u);
  EXPECT_EQ(second.kept, std::vector<std::string>{"x"});
}

// Iterates the main loop until `done` holds, for at most five seconds.
template <typename Done>
bool iterateUntil(Done done) {
  // The iterations don't block, so the deadline is checked even when no event arrives.
  const gint64 end = g_get_monotonic_time() + 5 * G_USEC_PER_SEC;
  while (!done() && g_get_monotonic_time() < end) g_main_context_iteration(nullptr, FALSE);
  return done();
}

// The usual size is set first, so it stands when nothing usable is stored, and the restoring comes
// before the window is shown, when a default size still takes effect.
GtkWindow* newKeptWindow() {
  GtkWindow* window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  gtk_window_set_default_size(window, MY_APPLICATION_WIDTH, MY_APPLICATION_HEIGHT);
  my_application_restore_window_state(window);
  my_application_keep_window_state(window);
  gtk_widget_show(GTK_WIDGET(window));
  return window;
}

TEST(WindowState, TheSizeAndMaximizedStateAreKeptAcrossRuns) {
  g_autofree gchar* folder = g_dir_make_tmp("gradeloom-state-XXXXXX", nullptr);
  const char* before = g_getenv("XDG_STATE_HOME");
  // Copied because g_setenv may invalidate the string that g_getenv returned; `before` is later
  // only compared with null.
  const std::string previous = before ? before : "";
  g_setenv("XDG_STATE_HOME", folder, TRUE);
  g_autofree gchar* path = my_application_window_state_path();
  EXPECT_EQ(std::string(path), std::string(folder) + "/gradeloom/window.ini");

  GtkWindow* first = newKeptWindow();
  gtk_window_resize(first, 900, 600);
  // A resize is only a request: the window must really have 900 × 600 before it is destroyed, or
  // another size could be stored.
  ASSERT_TRUE(iterateUntil([&] {
    return gtk_widget_get_allocated_width(GTK_WIDGET(first)) == 900 &&
           gtk_widget_get_allocated_height(GTK_WIDGET(first)) == 600;
  }));
  gtk_widget_destroy(GTK_WIDGET(first));
  ASSERT_TRUE(g_file_test(path, G_FILE_TEST_EXISTS));

  GtkWindow* second = newKeptWindow();
  gint width = 0, height = 0;
  gtk_window_get_default_size(second, &width, &height);
  EXPECT_EQ(width, 900);
  EXPECT_EQ(height, 600);
  // Maximized by the window manager: kept as such, with the size to come back to.
  gtk_window_maximize(second);
  ASSERT_TRUE(iterateUntil([&] { return gtk_window_is_maximized(second); }));
  gtk_widget_destroy(GTK_WIDGET(second));

  GtkWindow* third = newKeptWindow();
  EXPECT_TRUE(iterateUntil([&] { return gtk_window_is_maximized(third); }));
  gtk_window_get_default_size(third, &width, &height);
  EXPECT_EQ(width, 900);
  gtk_widget_destroy(GTK_WIDGET(third));

  // A size bigger than the screen fits the screen (Xvfb's 1920 × 1080 here).
  ASSERT_TRUE(g_file_set_contents(path, "[window]\nwidth=20000\nheight=15000\n", -1, nullptr));
  GtkWindow* huge = newKeptWindow();
  gtk_window_get_default_size(huge, &width, &height);
  // The lower bounds also rule out -1, which GTK reports for a default size that is not set.
  EXPECT_GE(width, 320);
  EXPECT_LE(width, 1920);
  EXPECT_GE(height, 240);
  EXPECT_LE(height, 1080);
  gtk_widget_destroy(GTK_WIDGET(huge));

  // A damaged file is left alone: the usual size.
  ASSERT_TRUE(g_file_set_contents(path, "not a key file", -1, nullptr));
  GtkWindow* fourth = newKeptWindow();
  gtk_window_get_default_size(fourth, &width, &height);
  EXPECT_EQ(width, MY_APPLICATION_WIDTH);
  gtk_widget_destroy(GTK_WIDGET(fourth));

  // An empty `previous` can't tell an unset variable from an empty one, so `before` decides.
  if (before)
    g_setenv("XDG_STATE_HOME", previous.c_str(), TRUE);
  else
    g_unsetenv("XDG_STATE_HOME");
}

TEST(EngineProject, KeepsACopyOfTheArguments) {
  g_autoptr(GlEngineProject) project = gl_engine_project_new();
  EXPECT_EQ(gl_engine_project_get_entrypoint_arguments(project)[0], nullptr);
  const char* args[] = {"x", nullptr};
  gl_engine_project_set_entrypoint_arguments(project, const_cast<char**>(args));
  EXPECT_STREQ(gl_engine_project_get_entrypoint_arguments(project)[0], "x");
  // The project must hold its own vector, so the caller's may go away after the call.
  EXPECT_NE(gl_engine_project_get_entrypoint_arguments(project), const_cast<char**>(args));
  EXPECT_TRUE(
      g_str_has_suffix(gl_engine_project_get_library_path(project), "/lib/libgradeloom_app.so"));
}

}  // namespace
