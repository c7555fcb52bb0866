// A file that more than one running program rewrites: each rewrite holds an exclusive lock
// (flock on a lock file beside it) from the read to the rename, so that one program's write
// never drops what another wrote between its read and its write.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace gradeloom {

// Under the lock on `lockPath`, reads `path` (nothing when it does not exist), passes it to
// `update` and, atomically, replaces the file with what `update` returns. Blocks while another
// program holds the lock (only ever for one small read and write). StorageError on failure.
void updateFileLocked(const std::string& path, const std::string& lockPath,
                      const std::function<std::string(const std::optional<std::string>&)>& update);

// The same, except that when `update` returns nothing the file is removed.
void updateOrRemoveFileLocked(
    const std::string& path, const std::string& lockPath,
    const std::function<std::optional<std::string>(const std::optional<std::string>&)>& update);

// Whether a process with this id runs on this computer.
bool processRunning(long pid);

}  // namespace gradeloom
