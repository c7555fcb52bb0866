/* The engine view: a GTK control that loads the application library of its project and runs
 * its entry point inside itself. It is also the plugin registry of the native plugins. */
#pragma once

#include <gtk/gtk.h>

#include "engine/engine_host.h"
#include "engine/engine_project.h"
#include "engine/plugin_registry.h"

G_BEGIN_DECLS

#define GL_TYPE_ENGINE_VIEW (gl_engine_view_get_type())
G_DECLARE_FINAL_TYPE(GlEngineView, gl_engine_view, GL, ENGINE_VIEW, GtkBox)

/* The view keeps its own reference to the project. The library runs on the first main-loop
 * iteration after the view is realized, so plugins registered right after creation are
 * there when it starts. */
GlEngineView* gl_engine_view_new(GlEngineProject* project);
/* The same, running `entry` instead of the project's library: for a program that links the
 * application in. */
GlEngineView* gl_engine_view_new_with_entry_point(GlEngineProject* project,
                                                  GlEngineEntryPoint entry);

GlPluginRegistry* gl_engine_view_get_registry(GlEngineView* view);
GlPluginRegistrar* gl_engine_view_get_registrar_for_plugin(GlEngineView* view,
                                                           const char* plugin_name);

G_END_DECLS
