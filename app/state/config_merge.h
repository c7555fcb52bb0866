// The rules by which local grading changes survive concurrent writers of the shared file.
//
// A course's configuration in memory is the last copy read from the server with the pending
// changes applied in order. A change stays pending until a copy read from the server shows it.
// Each read decides the fate of every pending change by what the server now holds under its
// key:
//   - our entry: the change has landed (confirmed);
//   - what the key held before the change, or one of our own earlier entries for it: the change
//     has not landed yet, or a concurrent upload overwrote it, so it is sent (again);
//   - anything else: a colleague changed the entry after us, and theirs stands (superseded).
// Copies that upload their whole file from memory (older versions, other programs) can also
// undo a change after it was confirmed, by sending a copy read before it landed. Our uploads
// mark the file (kMergingWriter); for a while after its confirmation, a change that a file
// without that mark has undone is sent again, while one that a merging copy undid is a
// colleague's deliberate change and stands. Entries are compared by what they set (id,
// arrangement, grader), not by members that only a newer version knows.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "app/state/config_file.h"

namespace gradeloom {

// One entry of any of the three maps; the map is told by the entry's type.
using ConfigEntry = std::variant<AssignmentGrading, StudentGrading, GroupGrading>;

struct ConfigChange {
  std::string key;
  ConfigEntry entry;
  // What the key held before this change (nothing: the key was absent), then each entry of
  // ours that this change replaced while it was pending.
  std::vector<std::optional<ConfigEntry>> earlier;
  // Set once an upload that carried it has completed; cleared when it must be sent again.
  bool sent = false;
  // Set when a read first showed it: the change is kept, guarded against whole-file writers,
  // until then (monotonic microseconds).
  std::optional<std::int64_t> guardedUntilUs;
  // Tells the uploads which changes they carried.
  std::uint64_t serial = 0;
};

enum class ChangeFate { confirmed, unsent, overwritten, superseded, settled };

// The top-level member with which our uploads mark the file as written by a merging copy.
inline constexpr const char* kWriterMember = "writer";
inline constexpr const char* kMergingWriter = "gradeloom-merge";
bool writtenByMergingCopy(const ConfigFile& config);
void markAsMergingCopy(ConfigFile& config);

// How long a confirmed change is guarded against whole-file writers: longer than such a copy's
// refresh period (30 s) plus a slow upload.
inline constexpr std::int64_t kGuardUs = 120'000'000;

// The entry stored under `key` in the map of `like`'s type, or nothing.
std::optional<ConfigEntry> entryAt(const ConfigFile& config, const ConfigEntry& like,
                                   const std::string& key);

// Stores the change's entry under its key. Members that only a newer version knows, held by
// the entry it replaces, are carried over.
void applyChange(ConfigFile& config, const ConfigChange& change);

// What a copy read from the server at `nowUs` says about a pending change:
//   confirmed    the server shows our entry (kept, guarded, until its guard ends);
//   unsent       it shows an earlier value and no upload has carried ours yet;
//   overwritten  it shows an earlier value although ours was uploaded (and not yet seen), or,
//                during the guard, after a whole-file writer;
//   superseded   it shows a value that is neither, or a merging copy undid ours after it was
//                seen: theirs stands;
//   settled      our entry is still there and the guard has ended: nothing more to watch.
ChangeFate fateOf(const ConfigChange& change, const ConfigFile& server, std::int64_t nowUs);

// The pending changes of one course, in the order they were made (one per key).
class PendingChanges {
 public:
  // Records a change made to `current` (the configuration as shown); a change of a key that
  // already has a pending change replaces it, remembering our entry it replaced.
  // Returns the change as now pending.
  const ConfigChange& record(const ConfigFile& current, std::string key, ConfigEntry entry);

  // Decides every change's fate by `server`; drops the confirmed and superseded ones and marks
  // the overwritten ones for sending again. Returns the configuration to show: `server` with
  // the remaining changes applied.
  ConfigFile reconcile(ConfigFile server, std::int64_t nowUs);

  // The serials of the changes that still have to be sent.
  std::vector<std::uint64_t> unsentSerials() const;
  // Marks the changes with these serials as sent (those still pending).
  void markSent(const std::vector<std::uint64_t>& serials);

  std::size_t size() const { return changes_.size(); }
  std::size_t unsentCount() const;
  bool empty() const { return changes_.empty(); }
  const std::vector<ConfigChange>& changes() const { return changes_; }

 private:
  std::vector<ConfigChange> changes_;
  std::uint64_t nextSerial_ = 1;
};

}  // namespace gradeloom
