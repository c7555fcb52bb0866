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

INSTANTIATE_TEST_SUITE_P(
    Cases, TitleStyleTest,
    ::testing::Values(TitleCase{TRUE, "GNOME Shell", TRUE}, TitleCase{TRUE, "Mutter", FALSE},
                      TitleCase{TRUE, "gnome shell", FALSE}, TitleCase{TRUE, nullptr, FALSE},
                      TitleCase{FALSE, nullptr, TRUE}, TitleCase{FALSE, "KWin", TRUE}));

struct CommandLineRun {
  std::vector<std::string> kept;
  int status = -1;
  unsigned windows = 0;
};

// Handles a command line the way g_application_run does. Only the first application of the
// process registers: later ones find the object path taken, which is a failed registration.
CommandLineRun runCommandLine(std::vector<const char*> argv) {
  g_autoptr(MyApplication) app = my_application_new();
  argv.push_back(nullptr);
  gchar** arguments = g_strdupv(const_cast<gchar**>(argv.data()));
  gchar** handed = arguments;
  CommandLineRun run;
  gboolean handled =
      G_APPLICATION_GET_CLASS(app)->local_command_line(G_APPLICATION(app), &handed, &run.status);
  EXPECT_TRUE(handled) << "the command line is always handled locally";
  char** kept = my_application_get_entrypoint_arguments(app);
  EXPECT_NE(kept, nullptr) << "no arguments gives an empty vector, not NULL";
  for (char** a = kept; a && *a; ++a) run.kept.emplace_back(*a);

  GList* windows = gtk_application_get_windows(GTK_APPLICATION(app));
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
  if (run.status == 0) {
    EXPECT_EQ(run.windows, 1u);
  }
  EXPECT_EQ(runCommandLine({"gradeloom"}).kept, std::vector<std::string>{});
}

TEST(ShellCommandLine, AFailedRegistrationExitsWithOneAndOpensNoWindow) {
  runCommandLine({"gradeloom"});
  CommandLineRun second = runCommandLine({"gradeloom", "x"});
  EXPECT_EQ(second.status, 1);
  EXPECT_EQ(second.windows, 0u);
  EXPECT_EQ(second.kept, std::vector<std::string>{"x"});
}

TEST(EngineProject, KeepsACopyOfTheArguments) {
  g_autoptr(GlEngineProject) project = gl_engine_project_new();
  EXPECT_EQ(gl_engine_project_get_entrypoint_arguments(project)[0], nullptr);
  const char* args[] = {"x", nullptr};
  gl_engine_project_set_entrypoint_arguments(project, const_cast<char**>(args));
  EXPECT_STREQ(gl_engine_project_get_entrypoint_arguments(project)[0], "x");
  EXPECT_NE(gl_engine_project_get_entrypoint_arguments(project), const_cast<char**>(args));
  EXPECT_TRUE(
      g_str_has_suffix(gl_engine_project_get_library_path(project), "/lib/libgradeloom_app.so"));
}

}  // namespace
