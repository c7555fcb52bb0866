// Asynchronous file access on GIO. Writes are atomic: a temporary file beside the target is
// renamed over it, so a crash or a failed write never leaves a half-written file.
#pragma once

#include <optional>
#include <string>

#include "app/platform/task.h"

namespace gradeloom {

// The whole file as bytes, or nothing when it does not exist. Other failures: StorageError.
Task<std::optional<std::string>> readFile(std::string path);

// Replaces the file's contents atomically; creates the file when missing.
Task<void> writeFileAtomically(std::string path, std::string contents);

// Renames a file (same directory); fails with StorageError.
Task<void> moveFile(std::string from, std::string to);

// Keeps a file that no longer loads beside it as "<path>.unreadable-<µs>", so that nothing is
// lost, and prints one line: the file, `reason`, where it went and `consequence` (for example
// "started with an empty course list"). Never fails.
Task<void> setAsideUnreadable(std::string path, std::string reason, std::string consequence);

}  // namespace gradeloom
