/*
 * Keeps local grading changes alive while other copies write the same file. record stores a change
 * together with what its key held before; reconcile takes a fresh server copy, asks fateOf about
 * the pending changes, drops, keeps or re-queues them, and lays the remaining ones over that copy
 * for display. Around an upload, unsentSerials tells what is still to be sent and markSent ticks
 * off what was carried. Settings are compared without their stamps, while the stamp tells a
 * colleague's new entry from an old one written back.
 */
#include "app/state/sync/config_merge.h"

#include <glib.h>

#include <algorithm>
#include <cstdio>

namespace gradeloom {

namespace {

// Left undefined on purpose of dispatch by type: an entry type needs its own specialization below,
// or the program does not link.
template <typename Entry>
EntriesByKey<Entry>& mapOf(ConfigFile& config);
template <>
EntriesByKey<AssignmentGrading>& mapOf(ConfigFile& config) {
  return config.assignments;
}
template <>
EntriesByKey<StudentGrading>& mapOf(ConfigFile& config) {
  return config.students;
}
template <>
EntriesByKey<GroupGrading>& mapOf(ConfigFile& config) {
  return config.groups;
}

template <typename Entry>
const EntriesByKey<Entry>& mapOf(const ConfigFile& config) {
  // The cast lets the const form share the specializations above; the result is bound to const
  // again, so nothing is modified through it.
  return mapOf<Entry>(const_cast<ConfigFile&>(config));
}

// Random enough that two copies never pick the same one.
std::string newStamp() {
  // Two 32-bit values as eight hex digits each, 16 characters, plus the terminating zero.
  char text[17];
  std::snprintf(text, sizeof text, "%08x%08x", g_random_int(), g_random_int());
  return text;
}

bool hasStamp(const ConfigEntry& entry) {
  return std::visit(
      [](const auto& typed) {
        return typed.otherMembers.is_object() && typed.otherMembers.contains(kStampMember);
      },
      entry);
}

// `held` is `before`, or `before` written back by a copy that dropped the stamp.
bool sameAsBefore(const std::optional<ConfigEntry>& held,
                  const std::optional<ConfigEntry>& before) {
  if (held == before) return true;
  // If the key held grader 5 with stamp A, then grader 5 without a stamp is the old entry written
  // back, but grader 5 with stamp B is a new decision and does not match.
  return held && before && !hasStamp(*held) && sameSetting(held, before);
}

// The entry type is part of the identity: assignment "7" and student "7" are separate changes.
bool sameKey(const ConfigChange& change, const std::string& key, const ConfigEntry& entry) {
  return change.key == key && change.entry.index() == entry.index();
}

}  // namespace

bool sameSetting(const std::optional<ConfigEntry>& a, const std::optional<ConfigEntry>& b) {
  if (!a || !b) return !a && !b;
  // Checked before the visit, because std::get would throw on an entry of another type.
  if (a->index() != b->index()) return false;
  return std::visit(
      [&](const auto& left) {
        using Entry = std::decay_t<decltype(left)>;
        return left.sameSetting(std::get<Entry>(*b));
      },
      *a);
}

std::optional<ConfigEntry> entryAt(const ConfigFile& config, const ConfigEntry& like,
                                   const std::string& key) {
  return std::visit(
      [&](const auto& typed) -> std::optional<ConfigEntry> {
        using Entry = std::decay_t<decltype(typed)>;
        if (const Entry* found = mapOf<Entry>(config).find(typename Entry::Key(key)))
          return ConfigEntry(*found);
        return std::nullopt;
      },
      like);
}

void applyChange(ConfigFile& config, const ConfigChange& change) {
  std::visit(
      [&](const auto& typed) {
        using Entry = std::decay_t<decltype(typed)>;
        auto& map = mapOf<Entry>(config);
        Entry entry = typed;
        Json others = Json::object();
        appendMember(others, kStampMember, change.stamp);
        const typename Entry::Key key(change.key);
        // The found entry lives inside the map, so its members are copied before set stores the
        // new entry under the same key.
        if (const Entry* replaced = map.find(key))
          appendOtherMembers(others, replaced->otherMembers);
        appendOtherMembers(others, typed.otherMembers);
        entry.otherMembers = std::move(others);
        map.set(key, std::move(entry));
      },
      change.entry);
}

bool takesSomething(const ConfigEntry& entry) {
  // Not the opposite of heldByNobody: a single-grader assignment without a grader satisfies both,
  // since it sets an arrangement yet names nobody.
  if (const auto* assignment = std::get_if<AssignmentGrading>(&entry))
    return assignment->grading != Grading::undefined;
  return std::visit([](const auto& typed) { return typed.graderId.has_value(); }, entry);
}

bool heldByNobody(const std::optional<ConfigEntry>& entry) {
  if (!entry) return true;
  if (const auto* assignment = std::get_if<AssignmentGrading>(&*entry))
    return assignment->grading == Grading::undefined ||
           (assignment->grading == Grading::single && !assignment->graderId);
  return std::visit([](const auto& typed) { return !typed.graderId.has_value(); }, *entry);
}

ChangeFate fateOf(const ConfigChange& change, const ConfigFile& server, std::int64_t nowUs) {
  std::optional<ConfigEntry> held = entryAt(server, change.entry, change.key);
  bool guarded = change.guardedUntilUs && nowUs < *change.guardedUntilUs;
  // Our setting counts as landed whoever wrote it, since stamps are not compared here. Without a
  // guard this is the first sighting; once the guard has run out there is nothing left to watch.
  if (sameSetting(held, change.entry))
    return !change.guardedUntilUs || guarded ? ChangeFate::confirmed : ChangeFate::settled;
  bool earlier = false;
  // An absent key matches an absent earlier entry, so a new claim that has not reached the server
  // is found here and is not taken for a colleague's change.
  for (const auto& before : change.earlier) earlier = earlier || sameAsBefore(held, before);
  if (!earlier) {
    const bool pendingClaim = !change.guardedUntilUs && takesSomething(change.entry);
    // After our upload, a colleague's own release (it carries their stamp) is their decision.
    const bool releasedAfterUs = change.sent && held && hasStamp(*held);
    if (pendingClaim && heldByNobody(held) && !releasedAfterUs)
      return change.sent ? ChangeFate::overwritten : ChangeFate::unsent;
    return ChangeFate::superseded;
  }
  if (!change.guardedUntilUs) return change.sent ? ChangeFate::overwritten : ChangeFate::unsent;
  // The older entry is back after a read had shown ours. During the guard that is put down to a
  // stale copy and ours is sent again; afterwards it stands as the newer decision.
  return guarded ? ChangeFate::overwritten : ChangeFate::superseded;
}

const ConfigChange& PendingChanges::record(const ConfigFile& current, std::string key,
                                           ConfigEntry entry, bool undoing) {
  auto existing = std::find_if(changes_.begin(), changes_.end(),
                               [&](const ConfigChange& c) { return sameKey(c, key, entry); });
  // Replacing in place keeps one change per key. If the key held A, then our B, and now C is
  // recorded, earlier holds A and B, so a server still showing either is recognised as not having
  // C yet.
  if (existing != changes_.end()) {
    // Our entry as shown, stamp and all, is what the server holds once it has landed.
    existing->earlier.push_back(entryAt(current, entry, key));
    existing->entry = std::move(entry);
    existing->sent = false;
    existing->guardedUntilUs.reset();
    // An upload still under way knows the old serial, so its markSent cannot tick off this newer
    // entry.
    existing->serial = nextSerial_++;
    existing->stamp = newStamp();
    existing->undoing = undoing;
    return *existing;
  }
  ConfigChange change;
  // Looked up before key and entry are moved from below.
  change.earlier.push_back(entryAt(current, entry, key));
  change.key = std::move(key);
  change.entry = std::move(entry);
  change.serial = nextSerial_++;
  change.stamp = newStamp();
  change.undoing = undoing;
  // The reference points into changes_, so a later call that adds or drops changes can invalidate
  // it.
  return changes_.emplace_back(std::move(change));
}

ConfigFile PendingChanges::reconcile(ConfigFile server, std::int64_t nowUs,
                                     const std::vector<std::uint64_t>& undecided) {
  std::vector<ConfigChange> kept;
  kept.reserve(changes_.size());
  for (ConfigChange& change : changes_) {
    // The running upload still refers to this change by serial; it is kept without a ruling but is
    // applied to the shown configuration like the others.
    if (std::find(undecided.begin(), undecided.end(), change.serial) != undecided.end()) {
      kept.push_back(std::move(change));
      continue;
    }
    switch (fateOf(change, server, nowUs)) {
      case ChangeFate::superseded: {
        // Uploaded (or shown by a read): it was saved, and a colleague changed it afterwards.
        const auto how = change.sent || change.guardedUntilUs ? YieldedChange::How::replaced
                                                              : YieldedChange::How::cameFirst;
        yielded_.push_back({change.key, change.entry, entryAt(server, change.entry, change.key),
                            how, change.undoing});
        continue;
      }
      case ChangeFate::settled:
        continue;
      case ChangeFate::confirmed:
        change.sent = true;
        // Set at the first sighting only, so later reads do not extend it: first seen at
        // 1,000,000, the guard ends at 121,000,000, and a read at exactly that time is already
        // outside it.
        if (!change.guardedUntilUs) change.guardedUntilUs = nowUs + kGuardUs;
        break;
      case ChangeFate::overwritten:
        // A stale write undid what a read had shown saved: the user hears that it was mended.
        if (change.guardedUntilUs)
          yielded_.push_back({change.key, change.entry, entryAt(server, change.entry, change.key),
                              YieldedChange::How::repaired, change.undoing});
        // Puts it back among the unsent ones. A guard already running keeps its original end.
        change.sent = false;
        break;
      case ChangeFate::unsent:
        break;
    }
    kept.push_back(std::move(change));
  }
  changes_ = std::move(kept);
  // Applied only after all the fates are ruled, so that fateOf sees what the server holds and not
  // our own entries.
  for (const ConfigChange& change : changes_) applyChange(server, change);
  return server;
}

void PendingChanges::restore(std::vector<ConfigChange> changes, std::int64_t nowUs) {
  for (ConfigChange& change : changes) {
    const bool recorded = std::any_of(changes_.begin(), changes_.end(), [&](const ConfigChange& c) {
      return sameKey(c, change.key, change.entry);
    });
    if (recorded) continue;  // a change made in this run is newer
    // The watch over a confirmed change starts again: the run that kept it may have quit at
    // once.
    if (change.guardedUntilUs) change.guardedUntilUs = nowUs + kGuardUs;
    // Serials start again at 1 in a new run, so a kept one could equal that of a change recorded
    // since.
    change.serial = nextSerial_++;
    changes_.push_back(std::move(change));
  }
}

std::vector<std::uint64_t> PendingChanges::unsentSerials() const {
  std::vector<std::uint64_t> serials;
  for (const ConfigChange& change : changes_)
    if (!change.sent) serials.push_back(change.serial);
  return serials;
}

// Serials no longer pending are ignored, as when a change was replaced or dropped during the
// upload.
void PendingChanges::markSent(const std::vector<std::uint64_t>& serials) {
  for (ConfigChange& change : changes_)
    if (std::find(serials.begin(), serials.end(), change.serial) != serials.end())
      change.sent = true;
}

std::size_t PendingChanges::unsentCount() const {
  return std::count_if(changes_.begin(), changes_.end(),
                       [](const ConfigChange& c) { return !c.sent; });
}

}  // namespace gradeloom
