/* The secure key store plugin: one secret string per key, kept by the Secret Service.
 * Methods: "read" (s key) -> (ms value); "write" (ss key, value) -> (). */
#pragma once

#include <libsecret/secret.h>

#include "engine/plugin_names.h"
#include "engine/plugin_registry.h"

G_BEGIN_DECLS

void secure_storage_plugin_register_with_registrar(GlPluginRegistrar* registrar);

/* The schema of the stored secrets (attribute "key"). */
const SecretSchema* secure_storage_plugin_schema(void);

G_END_DECLS
