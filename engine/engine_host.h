/* What the engine hands to the application library's entry point. */
#pragma once

#include <gtk/gtk.h>

#include "engine/plugin_registry.h"

G_BEGIN_DECLS

typedef struct {
  /* The container the library fills with its screens (the engine view). */
  GtkContainer* container;
  /* The engine view's plugin registry, for calls to the native plugins. */
  GlPluginRegistry* registry;
  /* The entry-point arguments (NULL-terminated; never NULL). */
  char** arguments;
  /* The folder of the program's assets. */
  const char* assets_dir;
} GlEngineHost;

/* The symbol the engine looks up in the application library. */
#define GL_ENGINE_ENTRY_POINT "gradeloom_app_run"
typedef void (*GlEngineEntryPoint)(const GlEngineHost* host);

G_END_DECLS
