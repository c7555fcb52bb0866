/* Registers the native plugins with the engine view's plugin registry. */
#pragma once

#include "engine/engine_view.h"

G_BEGIN_DECLS

void register_plugins(GlEngineView* registry);

G_END_DECLS
