// The rules by which local grading changes survive concurrent writers of the shared file.
//
// A course's configuration in memory is the last copy read from the server with the pending
// changes applied in order. A change stays pending until a copy read from the server shows it.
// Every entry this program writes carries a "stamp" of the change that set it; copies that
// merge pass other entries through untouched, stamp and all, while copies that upload their
// whole file from memory (older versions, other programs) drop it. Each read decides the fate
// of every pending change by what the server now holds under its key:
//   - our setting: the change has landed (confirmed);
//   - exactly what the key held before the change (stamp included), or one of our own earlier
//     entries for it: a copy that never saw our change wrote over it, or it has not landed yet,
//     so it is sent (again);
//     An entry without a stamp whose setting equals one of those counts as it: a copy that
//     keeps only the format's own members wrote back an older file;
//   - nobody holding the key (no entry, or one without a grader) while our change, not yet
//     confirmed, takes it: taking what nobody holds takes nothing from anyone, so it is sent;
//   - anything else, such as the same setting as before under a new stamp: a colleague changed
//     the entry after us, and theirs stands (superseded). A change that yields before a read
//     ever showed it was never saved: it is reported, so that the user is told.
// A change that an upload carried, even one no read has shown yet, is not sent again over a
// colleague's own later entry (one with a stamp) that leaves the key to nobody: the colleague
// saw ours and released it.
// A confirmed change stays guarded for a while, because a copy that read the file before it
// landed can still send that older entry back; after the guard ends it is forgotten. Every
// change of ours that the server stops holding is told: yielded first, replaced later, or
// repaired (sent again).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "app/state/config/config_file.h"

namespace gradeloom {

// One entry of any of the three maps; the map is told by the entry's type.
using ConfigEntry = std::variant<AssignmentGrading, StudentGrading, GroupGrading>;

// The key an entry is stored under in its map: the id of its assignment, student or group.
inline const std::string& keyOf(const ConfigEntry& entry) {
  return std::visit([](const auto& typed) -> const std::string& { return typed.key().text(); },
                    entry);
}

// The entry member that names the change that set it.
inline constexpr const char* kStampMember = "stamp";

struct ConfigChange {
  std::string key;
  ConfigEntry entry;
  // Unique to this change; written into the entry.
  std::string stamp;
  // What the key held before this change (nothing: the key was absent), then each entry of
  // ours that this change replaced while it was pending.
  std::vector<std::optional<ConfigEntry>> earlier;
  // Set once an upload that carried it has completed; cleared when it must be sent again.
  bool sent = false;
  // Set when a read first showed it: until then (the scheduler's microseconds) the change is
  // sent again should an older entry come back.
  std::optional<std::int64_t> guardedUntilUs;
  // Tells the uploads which changes they carried.
  std::uint64_t serial = 0;
  // Made by an Undo (what it puts back is no claim of the user's): said so if it yields.
  bool undoing = false;
};

// How long a confirmed change stays guarded: longer than another copy's refresh period (30 s)
// plus a slow upload.
inline constexpr std::int64_t kGuardUs = 120'000'000;

enum class ChangeFate { confirmed, unsent, overwritten, superseded, settled };

// A change of ours that the server no longer holds as we set it, and what became of it.
struct YieldedChange {
  enum class How {
    // A colleague's change came before ours landed: ours was never saved.
    cameFirst,
    // A colleague changed the entry after ours had landed: theirs stands.
    replaced,
    // A copy that had not seen ours wrote an older entry back: ours is sent again.
    repaired,
  };
  std::string key;
  ConfigEntry ours;
  // What the server holds instead (nothing: no entry).
  std::optional<ConfigEntry> theirs;
  How how = How::cameFirst;
  bool undoing = false;
};

// The same kind of entry with the same setting, whatever other members (a stamp) either
// carries; two absent entries are the same.
bool sameSetting(const std::optional<ConfigEntry>& a, const std::optional<ConfigEntry>& b);

// Whether the entry gives the key to someone: a claim, or an assignment arrangement.
bool takesSomething(const ConfigEntry& entry);
// Whether nobody holds the key: no entry, or one without a grader or arrangement.
bool heldByNobody(const std::optional<ConfigEntry>& entry);

// The entry stored under `key` in the map of `like`'s type, or nothing.
std::optional<ConfigEntry> entryAt(const ConfigFile& config, const ConfigEntry& like,
                                   const std::string& key);

// Stores the change's entry under its key with the change's stamp. Members that only a newer
// version knows, held by the entry it replaces, are carried over.
void applyChange(ConfigFile& config, const ConfigChange& change);

// What a copy read from the server at `nowUs` says about a pending change:
//   confirmed    the server shows our setting (kept, guarded, until its guard ends);
//   unsent       it shows an earlier entry and no upload has carried ours yet;
//   overwritten  it shows an earlier entry although ours was uploaded, before or (during the
//                guard) after a read showed it;
//   superseded   it shows anything else, or an earlier entry after the guard: theirs stands;
//   settled      our setting is still there and the guard has ended: nothing more to watch.
ChangeFate fateOf(const ConfigChange& change, const ConfigFile& server, std::int64_t nowUs);

// The pending changes of one course, in the order they were made (one per key).
class PendingChanges {
 public:
  // Records a change made to `current` (the configuration as shown); a change of a key that
  // already has a pending change replaces it, remembering our entry it replaced. Returns the
  // change as now pending.
  const ConfigChange& record(const ConfigFile& current, std::string key, ConfigEntry entry,
                             bool undoing = false);

  // Decides every change's fate by `server`; drops the superseded and settled ones and marks
  // the overwritten ones for sending again. Returns the configuration to show: `server` with
  // the remaining changes applied. Changes that yielded before they were ever saved are kept
  // for takeYielded. The changes in `undecided` (an upload is sending them) keep their state.
  ConfigFile reconcile(ConfigFile server, std::int64_t nowUs,
                       const std::vector<std::uint64_t>& undecided = {});
  // The changes that yielded since the last call, in the order they were ruled.
  std::vector<YieldedChange> takeYielded() { return std::exchange(yielded_, {}); }

  // Takes back changes kept from an earlier run, after the ones recorded since; a confirmed
  // one is guarded again from `nowUs`.
  void restore(std::vector<ConfigChange> changes, std::int64_t nowUs);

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
  std::vector<YieldedChange> yielded_;
  std::uint64_t nextSerial_ = 1;
};

}  // namespace gradeloom
