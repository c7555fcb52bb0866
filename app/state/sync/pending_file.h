// A course's pending changes as kept on this computer between runs, so that a change that no
// upload has carried yet survives quitting, a crash or a power cut and is sent at the next start,
// and a change the server has shown stays watched (a stale write of a colleague's copy is
// mended) after a restart too.
#pragma once

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/platform/json.h"
#include "app/state/sync/config_merge.h"

namespace gradeloom {

inline constexpr int kPendingFileVersion = 1;

// {"version":1,"changes":[{"key":..,"kind":"students","entry":{..},"stamp":..,"earlier":[..],
// "state":"sent"|"confirmed","writer":..}]}: no "state" for a change no upload has carried;
// "writer" names the running copy of the program that holds the change (none: any).
Json pendingChangesToJson(const PendingChanges& pending, const std::string& writer = {});
// The changes of such a text; fails with FormatError (another version, a malformed change).
std::vector<ConfigChange> pendingChangesFromJson(const Json& json);
// How a change taken over from the file at the start is known again: by its key and stamp.
std::string adoptedName(const std::string& key, const std::string& stamp);
// The file's text once `writer`'s changes replace those it wrote before. What other running
// copies of the program (for the same account) wrote stays, except the changes this writer took
// over when it started (`adopted`), which it holds itself. `current`: the file as it is now.
std::string mergedPendingText(const std::optional<std::string>& current, const PendingChanges& own,
                              const std::string& writer, const std::set<std::string>& adopted);
// The file's text with only the changes of other copies of the program that still run (by
// `running`, given a writer's name; `writer` is this copy): what a sign-out leaves. Nothing when
// none remain (the file goes); a file of another version stays as it is.
std::optional<std::string> pendingTextOfOthers(
    const std::optional<std::string>& current, const std::string& writer,
    const std::function<bool(const std::string& writer)>& running);
// "pending-<id>.json", the id as above.
std::string pendingFileName(const CourseId& courseId);

}  // namespace gradeloom
