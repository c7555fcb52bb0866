#include "engine/engine_view.h"

#include <dlfcn.h>

#include "engine/engine_host.h"

struct _GlEngineView {
  GtkBox parent_instance;
  GlEngineProject* project;
  GlPluginRegistry* registry;
  /* Run instead of the project's library when set (a program that links the application in). */
  GlEngineEntryPoint entry;
  guint start_source;
  gboolean started;
};

G_DEFINE_TYPE(GlEngineView, gl_engine_view, GTK_TYPE_BOX)

static void show_failure(GlEngineView* self, const char* message) {
  g_printerr("gradeloom: %s\n", message);
  GtkWidget* label = gtk_label_new(message);
  gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
  gtk_widget_show(label);
  gtk_box_pack_start(GTK_BOX(self), label, TRUE, TRUE, 0);
}

static GlEngineEntryPoint load_entry_point(GlEngineView* self) {
  const char* path = gl_engine_project_get_library_path(self->project);
  // The library stays loaded for the life of the process.
  void* library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    g_autofree char* message = g_strdup_printf("Cannot load %s: %s", path, dlerror());
    show_failure(self, message);
    return nullptr;
  }
  auto entry = reinterpret_cast<GlEngineEntryPoint>(dlsym(library, GL_ENGINE_ENTRY_POINT));
  if (!entry) {
    g_autofree char* message = g_strdup_printf("%s has no entry point", path);
    show_failure(self, message);
  }
  return entry;
}

static gboolean run_library(gpointer data) {
  GlEngineView* self = GL_ENGINE_VIEW(data);
  self->start_source = 0;
  GlEngineEntryPoint entry = self->entry ? self->entry : load_entry_point(self);
  if (!entry) return G_SOURCE_REMOVE;
  GlEngineHost host = {GTK_CONTAINER(self), self->registry,
                       gl_engine_project_get_entrypoint_arguments(self->project),
                       gl_engine_project_get_assets_path(self->project)};
  entry(&host);
  return G_SOURCE_REMOVE;
}

/* Whatever the library puts in the view fills it: a box would otherwise give a child only its
 * natural height, and a scrolling list's natural height is one row. */
static void gl_engine_view_add(GtkContainer* container, GtkWidget* child) {
  gtk_box_pack_start(GTK_BOX(container), child, TRUE, TRUE, 0);
}

static void gl_engine_view_realize(GtkWidget* widget) {
  GTK_WIDGET_CLASS(gl_engine_view_parent_class)->realize(widget);
  GlEngineView* self = GL_ENGINE_VIEW(widget);
  if (!self->started) {
    self->started = TRUE;
    self->start_source = g_idle_add(run_library, self);
  }
}

static void gl_engine_view_dispose(GObject* object) {
  GlEngineView* self = GL_ENGINE_VIEW(object);
  if (self->start_source) {
    g_source_remove(self->start_source);
    self->start_source = 0;
  }
  g_clear_object(&self->project);
  G_OBJECT_CLASS(gl_engine_view_parent_class)->dispose(object);
}

static void gl_engine_view_finalize(GObject* object) {
  GlEngineView* self = GL_ENGINE_VIEW(object);
  g_clear_pointer(&self->registry, gl_plugin_registry_free);
  G_OBJECT_CLASS(gl_engine_view_parent_class)->finalize(object);
}

static void gl_engine_view_class_init(GlEngineViewClass* klass) {
  G_OBJECT_CLASS(klass)->dispose = gl_engine_view_dispose;
  G_OBJECT_CLASS(klass)->finalize = gl_engine_view_finalize;
  GTK_WIDGET_CLASS(klass)->realize = gl_engine_view_realize;
  GTK_CONTAINER_CLASS(klass)->add = gl_engine_view_add;
}

static void gl_engine_view_init(GlEngineView* self) {
  self->registry = gl_plugin_registry_new();
  gtk_orientable_set_orientation(GTK_ORIENTABLE(self), GTK_ORIENTATION_VERTICAL);
  // The widgets placed in the view take the keyboard focus themselves; a focusable container
  // would keep it (Tab and the arrow keys would never reach them).
  gtk_widget_set_can_focus(GTK_WIDGET(self), FALSE);
}

GlEngineView* gl_engine_view_new(GlEngineProject* project) {
  GlEngineView* self = GL_ENGINE_VIEW(g_object_new(GL_TYPE_ENGINE_VIEW, nullptr));
  self->project = GL_ENGINE_PROJECT(g_object_ref(project));
  return self;
}

GlEngineView* gl_engine_view_new_with_entry_point(GlEngineProject* project,
                                                  GlEngineEntryPoint entry) {
  GlEngineView* self = gl_engine_view_new(project);
  self->entry = entry;
  return self;
}

GlPluginRegistry* gl_engine_view_get_registry(GlEngineView* self) { return self->registry; }

GlPluginRegistrar* gl_engine_view_get_registrar_for_plugin(GlEngineView* self,
                                                           const char* plugin_name) {
  return gl_plugin_registry_get_registrar_for_plugin(self->registry, plugin_name);
}
