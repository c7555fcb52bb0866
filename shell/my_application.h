/* The Gradeloom application: a non-unique GtkApplication that opens one window hosting the
 * engine view, and hands its command-line arguments to the application library. */
#pragma once

#include <gtk/gtk.h>

G_BEGIN_DECLS

G_DECLARE_FINAL_TYPE(MyApplication, my_application, MY, APPLICATION, GtkApplication)

#define MY_APPLICATION_ID "org.gradeloom.Gradeloom"
#define MY_APPLICATION_TITLE "gradeloom"
#define MY_APPLICATION_WIDTH 1280
#define MY_APPLICATION_HEIGHT 720
/* The window manager under which the client-side header bar is kept on X11. */
#define MY_APPLICATION_HEADER_BAR_WM "GNOME Shell"

MyApplication* my_application_new(void);

/* The arguments kept for the entry point (without the program name), or NULL before the
 * command line was handled. */
char** my_application_get_entrypoint_arguments(MyApplication* self);

/* Whether the window gets a header bar: always, except on X11 under a window manager other
 * than GNOME Shell (a missing name counts as another). */
gboolean my_application_use_header_bar(gboolean is_x11, const char* wm_name);

/* Where the window's size and maximized state are kept between runs (a key file in the user's
 * state folder); free with g_free. */
gchar* my_application_window_state_path(void);
/* Gives the window the kept size and maximized state, if any. */
void my_application_restore_window_state(GtkWindow* window);
/* Follows the window's size (while not maximized) and maximized state, and keeps them when the
 * window is destroyed. */
void my_application_keep_window_state(GtkWindow* window);

G_END_DECLS
