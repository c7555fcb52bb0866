/* An engine project: where the application library and its assets are, and the arguments
 * handed to its entry point. */
#pragma once

#include <glib-object.h>

G_BEGIN_DECLS

#define GL_TYPE_ENGINE_PROJECT (gl_engine_project_get_type())
G_DECLARE_FINAL_TYPE(GlEngineProject, gl_engine_project, GL, ENGINE_PROJECT, GObject)

/* A project for the bundle beside the running executable: lib/libgradeloom_app.so and
 * assets/. */
GlEngineProject* gl_engine_project_new(void);

void gl_engine_project_set_entrypoint_arguments(GlEngineProject* project, char** arguments);
/* Never NULL: an empty vector when none were set. */
char** gl_engine_project_get_entrypoint_arguments(GlEngineProject* project);

const char* gl_engine_project_get_library_path(GlEngineProject* project);
const char* gl_engine_project_get_assets_path(GlEngineProject* project);

G_END_DECLS
