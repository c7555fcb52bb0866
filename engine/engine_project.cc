/*
 * Works out the bundle's paths once, when a project is created, and keeps them with the
 * entry-point arguments until the object is disposed. The getters lend out the project's own
 * memory: a caller holds a reference while it uses a path and frees nothing. Setting the arguments
 * frees the vector that the getter returned before.
 */
#include "engine/engine_project.h"

#include <gio/gio.h>

struct _GlEngineProject {
  GObject parent_instance;
  char** arguments;
  char* library_path;
  char* assets_path;
};

G_DEFINE_TYPE(GlEngineProject, gl_engine_project, G_TYPE_OBJECT)

static void gl_engine_project_dispose(GObject* object) {
  GlEngineProject* self = GL_ENGINE_PROJECT(object);
  // Each pointer is reset to NULL as it is freed, because GObject may run dispose more than once.
  g_clear_pointer(&self->arguments, g_strfreev);
  g_clear_pointer(&self->library_path, g_free);
  g_clear_pointer(&self->assets_path, g_free);
  G_OBJECT_CLASS(gl_engine_project_parent_class)->dispose(object);
}

static void gl_engine_project_class_init(GlEngineProjectClass* klass) {
  G_OBJECT_CLASS(klass)->dispose = gl_engine_project_dispose;
}

static void gl_engine_project_init(GlEngineProject* self) {
  self->arguments = g_new0(char*, 1);
  // An executable at /opt/app/run gives /opt/app/lib/libgradeloom_app.so and /opt/app/assets,
  // wherever it was started from. The current directory stands in only when the link cannot be
  // read.
  g_autofree char* executable = g_file_read_link("/proc/self/exe", nullptr);
  g_autofree char* dir = executable ? g_path_get_dirname(executable) : g_get_current_dir();
  self->library_path = g_build_filename(dir, "lib", "libgradeloom_app.so", nullptr);
  self->assets_path = g_build_filename(dir, "assets", nullptr);
}

GlEngineProject* gl_engine_project_new(void) {
  return GL_ENGINE_PROJECT(g_object_new(GL_TYPE_ENGINE_PROJECT, nullptr));
}

void gl_engine_project_set_entrypoint_arguments(GlEngineProject* self, char** arguments) {
  g_strfreev(self->arguments);
  self->arguments = arguments ? g_strdupv(arguments) : g_new0(char*, 1);
}

char** gl_engine_project_get_entrypoint_arguments(GlEngineProject* self) { return self->arguments; }

const char* gl_engine_project_get_library_path(GlEngineProject* self) { return self->library_path; }

const char* gl_engine_project_get_assets_path(GlEngineProject* self) { return self->assets_path; }
