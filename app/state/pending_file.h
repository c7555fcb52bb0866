// A course's pending changes as kept on this computer between runs, so that a change that no
// upload has carried yet survives quitting, a crash or a power cut and is sent at the next start,
// and a change the server has shown stays watched (a stale write of a colleague's copy is
// mended) after a restart too.
#pragma once

#include <string>
#include <vector>

#include "app/platform/json.h"
#include "app/state/config_merge.h"

namespace gradeloom {

inline constexpr int kPendingFileVersion = 1;

// {"version":1,"changes":[{"key":..,"kind":"students","entry":{..},"stamp":..,"earlier":[..],
// "state":"sent"|"confirmed"}]}: no "state" for a change no upload has carried.
Json pendingChangesToJson(const PendingChanges& pending);
// The changes of such a text; fails with FormatError (another version, a malformed change).
std::vector<ConfigChange> pendingChangesFromJson(const Json& json);
// A course id as part of a file name: its letters, digits, "-" and "_" as they are, every other
// byte as "%XX", so that no id can name another folder.
std::string courseIdForFileName(const std::string& courseId);
// "pending-<id>.json", the id as above.
std::string pendingFileName(const std::string& courseId);

}  // namespace gradeloom
