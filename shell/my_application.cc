/*
 * Runs a GTK application whose window hosts an engine view. The command line comes first: help and
 * version requests end there, while other arguments are stored in the instance before registration
 * and activation follow in the same process. Activation builds the window, restores its kept size,
 * connects the handlers that track it and passes the stored arguments to the engine project. The
 * tracked state belongs to the window and is written to a key file on destroy, where the next
 * start reads it.
 */
#include "shell/my_application.h"

#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "engine/engine_project.h"
#include "engine/engine_view.h"
#include "shell/generated_plugin_registrant.h"

struct _MyApplication {
  GtkApplication parent_instance;
  // Owned copy, NULL until the command line is handled and again after dispose.
  char** entrypoint_arguments;
};

// Also defines my_application_parent_class, through which the overrides below chain up.
G_DEFINE_TYPE(MyApplication, my_application, GTK_TYPE_APPLICATION)

gboolean my_application_use_header_bar(gboolean is_x11, const char* wm_name) {
  if (!is_x11) return TRUE;
  return wm_name != nullptr && std::strcmp(wm_name, MY_APPLICATION_HEADER_BAR_WM) == 0;
}

static gboolean window_wants_header_bar(GtkWindow* window) {
  GdkScreen* screen = gtk_window_get_screen(window);
  if (screen == nullptr) return TRUE;
#ifdef GDK_WINDOWING_X11
  // GTK built with X11 support may still be running on Wayland, so the screen's type is checked at
  // run time too.
  if (GDK_IS_X11_SCREEN(screen))
    return my_application_use_header_bar(TRUE, gdk_x11_screen_get_window_manager_name(screen));
#endif
  return my_application_use_header_bar(FALSE, nullptr);
}

// The window's size and whether it was maximized, kept across runs in the user's state folder.
struct WindowState {
  // Stays zero until an allocation arrives while the window is not maximized; a zero size is not
  // saved.
  int width = 0;
  int height = 0;
  gboolean maximized = FALSE;
  gboolean changed = FALSE;
};

gchar* my_application_window_state_path(void) {
  // Read from the environment each time (GLib keeps its first answer for the whole process).
  const char* state = g_getenv("XDG_STATE_HOME");
  // A relative XDG_STATE_HOME is ignored. With it unset and HOME=/home/user, the path is
  // /home/user/.local/state/gradeloom/window.ini.
  g_autofree gchar* base =
      state && g_path_is_absolute(state)
          ? g_strdup(state)
          : g_build_filename(g_getenv("HOME") ? g_getenv("HOME") : g_get_home_dir(), ".local",
                             "state", nullptr);
  return g_build_filename(base, "gradeloom", "window.ini", nullptr);
}

void my_application_restore_window_state(GtkWindow* window) {
  g_autofree gchar* path = my_application_window_state_path();
  g_autoptr(GKeyFile) file = g_key_file_new();
  // Without a readable file, as on a first run, the caller's default size stands.
  if (!g_key_file_load_from_file(file, path, G_KEY_FILE_NONE, nullptr)) return;
  // A missing or malformed number reads as 0, which the check below treats as no size.
  int width = g_key_file_get_integer(file, "window", "width", nullptr);
  int height = g_key_file_get_integer(file, "window", "height", nullptr);
  // A damaged or tiny size is not worth keeping.
  if (width < 320 || height < 240) width = height = 0;
  // A size kept on a bigger screen (or written by hand) fits the screen the window opens on.
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window));
  GdkMonitor* monitor = display ? gdk_display_get_primary_monitor(display) : nullptr;
  // A display need not name a primary monitor; the first one then stands in.
  if (!monitor && display && gdk_display_get_n_monitors(display) > 0)
    monitor = gdk_display_get_monitor(display, 0);
  if (monitor && width > 0) {
    GdkRectangle area;
    gdk_monitor_get_workarea(monitor, &area);
    // A kept 2560x1440 on a 1920x1040 work area becomes 1920x1040. A work area under the minimum
    // is not applied in that direction, so the result stays at least 320x240.
    if (area.width >= 320) width = MIN(width, area.width);
    if (area.height >= 240) height = MIN(height, area.height);
  }
  if (width > 0) gtk_window_set_default_size(window, width, height);
  // Independent of the size: a window whose kept size was dropped can still open maximized.
  if (g_key_file_get_boolean(file, "window", "maximized", nullptr)) gtk_window_maximize(window);
}

static void on_size_allocate(GtkWidget* widget, GdkRectangle*, gpointer data) {
  auto* state = static_cast<WindowState*>(data);
  // The size to come back to is the one it had before being maximized.
  if (gtk_window_is_maximized(GTK_WINDOW(widget))) return;
  // The allocation may include client-side decorations; this size is the one
  // gtk_window_set_default_size takes back, so the window does not grow from run to run.
  gtk_window_get_size(GTK_WINDOW(widget), &state->width, &state->height);
  state->changed = TRUE;
}

static gboolean on_window_state(GtkWidget*, GdkEventWindowState* event, gpointer data) {
  auto* state = static_cast<WindowState*>(data);
  state->maximized = (event->new_window_state & GDK_WINDOW_STATE_MAXIMIZED) != 0;
  state->changed = TRUE;
  // FALSE lets the event's other handlers run.
  return FALSE;
}

static void save_window_state(GtkWidget*, gpointer data) {
  auto* state = static_cast<WindowState*>(data);
  if (!state->changed || state->width <= 0 || state->height <= 0) return;
  g_autofree gchar* path = my_application_window_state_path();
  g_autofree gchar* folder = g_path_get_dirname(path);
  g_autoptr(GKeyFile) file = g_key_file_new();
  g_key_file_set_integer(file, "window", "width", state->width);
  g_key_file_set_integer(file, "window", "height", state->height);
  g_key_file_set_boolean(file, "window", "maximized", state->maximized);
  g_autoptr(GError) error = nullptr;
  // If the folder cannot be made, the save is skipped and error stays null, so the message falls
  // back to errno. A failure is only printed; closing goes on.
  if (g_mkdir_with_parents(folder, 0700) != 0 || !g_key_file_save_to_file(file, path, &error))
    g_printerr("Cannot keep the window's size in %s: %s\n", path,
               error ? error->message : g_strerror(errno));
}

void my_application_keep_window_state(GtkWindow* window) {
  auto* state = new WindowState();
  // The window frees the state when it is finalized, after "destroy", so save_window_state can
  // still read it. Call this once per window: setting the key again would delete a state that
  // connected handlers still use.
  g_object_set_data_full(G_OBJECT(window), "gradeloom-window-state", state,
                         [](gpointer data) { delete static_cast<WindowState*>(data); });
  g_signal_connect(window, "size-allocate", G_CALLBACK(on_size_allocate), state);
  g_signal_connect(window, "window-state-event", G_CALLBACK(on_window_state), state);
  g_signal_connect(window, "destroy", G_CALLBACK(save_window_state), state);
}

static void my_application_activate(GApplication* application) {
  MyApplication* self = MY_APPLICATION(application);
  GtkWindow* window = GTK_WINDOW(gtk_application_window_new(GTK_APPLICATION(application)));

  if (window_wants_header_bar(window)) {
    GtkHeaderBar* header_bar = GTK_HEADER_BAR(gtk_header_bar_new());
    // Showing the window does not show its children, so the header bar, and the view below, are
    // shown themselves.
    gtk_widget_show(GTK_WIDGET(header_bar));
    gtk_header_bar_set_title(header_bar, MY_APPLICATION_TITLE);
    gtk_header_bar_set_show_close_button(header_bar, TRUE);
    gtk_window_set_titlebar(window, GTK_WIDGET(header_bar));
  } else {
    gtk_window_set_title(window, MY_APPLICATION_TITLE);
  }

  gtk_window_set_default_size(window, MY_APPLICATION_WIDTH, MY_APPLICATION_HEIGHT);
  // Comes after the default size, which it may replace, and before the window is shown, so that it
  // opens at the kept size.
  my_application_restore_window_state(window);
  my_application_keep_window_state(window);
  // The installed icon carries the application id's name (desktop/).
  gtk_window_set_icon_name(window, MY_APPLICATION_ID);
  gtk_widget_show(GTK_WIDGET(window));

  GlEngineProject* project = gl_engine_project_new();
  gl_engine_project_set_entrypoint_arguments(project, self->entrypoint_arguments);

  GlEngineView* view = gl_engine_view_new(project);
  gtk_widget_show(GTK_WIDGET(view));
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));

  register_plugins(view);

  // The keyboard starts on the first control of the first screen.
  gtk_widget_child_focus(GTK_WIDGET(view), GTK_DIR_TAB_FORWARD);
  g_object_unref(project);
}

// --help and --version answer on the terminal, before any display or D-Bus name is touched.
static gboolean answer_on_terminal(char** arguments, int* exit_status) {
  // The first match wins: "--version --help" prints only the version. Other arguments are passed
  // over, so "x --version" still answers.
  for (char** argument = arguments; argument && *argument; ++argument) {
    if (std::strcmp(*argument, "--help") == 0 || std::strcmp(*argument, "-h") == 0) {
      std::printf(
          "Usage:\n  gradeloom [OPTION…]\n\n"
          "Share the grading of Canvas courses among their teaching staff.\n\n"
          "Options:\n"
          "  -h, --help     Show this help and exit\n"
          "  --version      Show the version and exit\n");
    } else if (std::strcmp(*argument, "--version") == 0) {
      std::printf("gradeloom %s\n", MY_APPLICATION_VERSION);
    } else {
      continue;
    }
    std::fflush(stdout);
    *exit_status = 0;
    return TRUE;
  }
  return FALSE;
}

// Returning TRUE tells GApplication that the command line is fully handled and exit_status is
// final.
static gboolean my_application_local_command_line(GApplication* application, gchar*** arguments,
                                                  int* exit_status) {
  MyApplication* self = MY_APPLICATION(application);
  if (answer_on_terminal(*arguments + 1, exit_status)) return TRUE;
  // Everything after the program name goes to the entry point.
  g_strfreev(self->entrypoint_arguments);
  self->entrypoint_arguments = g_strdupv(*arguments + 1);

  g_autoptr(GError) error = nullptr;
  // Activation requires a registered application; registering also runs startup.
  if (!g_application_register(application, nullptr, &error)) {
    g_warning("Failed to register: %s", error->message);
    *exit_status = 1;
    return TRUE;
  }

  g_application_activate(application);
  *exit_status = 0;
  return TRUE;
}

static void my_application_startup(GApplication* application) {
  // GTK initializes itself in the parent's startup, so windows cannot be made without this call.
  G_APPLICATION_CLASS(my_application_parent_class)->startup(application);
}

static void my_application_shutdown(GApplication* application) {
  G_APPLICATION_CLASS(my_application_parent_class)->shutdown(application);
}

static void my_application_dispose(GObject* object) {
  MyApplication* self = MY_APPLICATION(object);
  // Dispose may run more than once; clearing the pointer keeps the array from being freed twice.
  g_clear_pointer(&self->entrypoint_arguments, g_strfreev);
  G_OBJECT_CLASS(my_application_parent_class)->dispose(object);
}

static void my_application_class_init(MyApplicationClass* klass) {
  G_OBJECT_CLASS(klass)->dispose = my_application_dispose;
  G_APPLICATION_CLASS(klass)->startup = my_application_startup;
  G_APPLICATION_CLASS(klass)->activate = my_application_activate;
  G_APPLICATION_CLASS(klass)->local_command_line = my_application_local_command_line;
  G_APPLICATION_CLASS(klass)->shutdown = my_application_shutdown;
}

// GObject zero-fills new instances, so entrypoint_arguments starts as NULL.
static void my_application_init(MyApplication*) {}

MyApplication* my_application_new(void) {
  // Non-unique: each start is a process with its own window, not an activation forwarded to a
  // running instance.
  return MY_APPLICATION(g_object_new(my_application_get_type(), "application-id", MY_APPLICATION_ID,
                                     "flags", G_APPLICATION_NON_UNIQUE, nullptr));
}

// The array still belongs to the application: callers must not free it or keep it past dispose.
char** my_application_get_entrypoint_arguments(MyApplication* self) {
  return self->entrypoint_arguments;
}
