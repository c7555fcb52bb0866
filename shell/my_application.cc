#include "shell/my_application.h"

#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif
#include <cstdio>
#include <cstring>

#include "engine/engine_project.h"
#include "engine/engine_view.h"
#include "shell/generated_plugin_registrant.h"

struct _MyApplication {
  GtkApplication parent_instance;
  char** entrypoint_arguments;
};

G_DEFINE_TYPE(MyApplication, my_application, GTK_TYPE_APPLICATION)

gboolean my_application_use_header_bar(gboolean is_x11, const char* wm_name) {
  if (!is_x11) return TRUE;
  return wm_name != nullptr && std::strcmp(wm_name, MY_APPLICATION_HEADER_BAR_WM) == 0;
}

static gboolean window_wants_header_bar(GtkWindow* window) {
  GdkScreen* screen = gtk_window_get_screen(window);
  if (screen == nullptr) return TRUE;
#ifdef GDK_WINDOWING_X11
  if (GDK_IS_X11_SCREEN(screen))
    return my_application_use_header_bar(TRUE, gdk_x11_screen_get_window_manager_name(screen));
#endif
  return my_application_use_header_bar(FALSE, nullptr);
}

static void my_application_activate(GApplication* application) {
  MyApplication* self = MY_APPLICATION(application);
  GtkWindow* window = GTK_WINDOW(gtk_application_window_new(GTK_APPLICATION(application)));

  if (window_wants_header_bar(window)) {
    GtkHeaderBar* header_bar = GTK_HEADER_BAR(gtk_header_bar_new());
    gtk_widget_show(GTK_WIDGET(header_bar));
    gtk_header_bar_set_title(header_bar, MY_APPLICATION_TITLE);
    gtk_header_bar_set_show_close_button(header_bar, TRUE);
    gtk_window_set_titlebar(window, GTK_WIDGET(header_bar));
  } else {
    gtk_window_set_title(window, MY_APPLICATION_TITLE);
  }

  gtk_window_set_default_size(window, MY_APPLICATION_WIDTH, MY_APPLICATION_HEIGHT);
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

static gboolean my_application_local_command_line(GApplication* application, gchar*** arguments,
                                                  int* exit_status) {
  MyApplication* self = MY_APPLICATION(application);
  if (answer_on_terminal(*arguments + 1, exit_status)) return TRUE;
  // Everything after the program name goes to the entry point.
  g_strfreev(self->entrypoint_arguments);
  self->entrypoint_arguments = g_strdupv(*arguments + 1);

  g_autoptr(GError) error = nullptr;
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
  G_APPLICATION_CLASS(my_application_parent_class)->startup(application);
}

static void my_application_shutdown(GApplication* application) {
  G_APPLICATION_CLASS(my_application_parent_class)->shutdown(application);
}

static void my_application_dispose(GObject* object) {
  MyApplication* self = MY_APPLICATION(object);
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

static void my_application_init(MyApplication*) {}

MyApplication* my_application_new(void) {
  return MY_APPLICATION(g_object_new(my_application_get_type(), "application-id", MY_APPLICATION_ID,
                                     "flags", G_APPLICATION_NON_UNIQUE, nullptr));
}

char** my_application_get_entrypoint_arguments(MyApplication* self) {
  return self->entrypoint_arguments;
}
