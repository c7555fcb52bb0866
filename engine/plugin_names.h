/* The registration names of the native plugins, shared by the shell and the library. */
#pragma once

#define SECURE_STORAGE_PLUGIN_NAME "SecureStoragePlugin"
#define URL_LAUNCHER_PLUGIN_NAME "UrlLauncherPlugin"
