/* The URL launcher plugin: opens an address in the desktop's default handler, for the window
 * the user is working in.
 * Method: "launch" (s url) -> (b launched). */
#pragma once

#include "engine/plugin_names.h"
#include "engine/plugin_registry.h"

G_BEGIN_DECLS

void url_launcher_plugin_register_with_registrar(GlPluginRegistrar* registrar);

G_END_DECLS
