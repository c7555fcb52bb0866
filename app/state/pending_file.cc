/*
 * Turns a course's pending changes into versioned JSON and back, and builds the name of the file
 * they are kept under. Writing stores each entry beside a kind string, and reading uses that
 * string to choose the type that parses both the entry and the earlier values it replaced. Reading
 * is all or nothing: one malformed change throws, and no list is returned.
 */
#include "app/state/pending_file.h"

#include <glib.h>

#include "app/platform/errors.h"

namespace gradeloom {

namespace {

// These strings are part of the file format and must match the ones entryFromJson tests; an entry
// that is neither of the first two types is written as a group.
const char* kindOf(const ConfigEntry& entry) {
  if (std::holds_alternative<AssignmentGrading>(entry)) return "assignments";
  if (std::holds_alternative<StudentGrading>(entry)) return "students";
  return "groups";
}

ConfigEntry entryFromJson(const std::string& kind, const Json& json) {
  if (kind == "assignments") return AssignmentGrading::fromJson(json);
  if (kind == "students") return StudentGrading::fromJson(json);
  if (kind == "groups") return GroupGrading::fromJson(json);
  throw FormatError("A pending change of an unknown kind: " + kind);
}

Json entryJson(const ConfigEntry& entry) {
  return std::visit([](const auto& typed) { return typed.toJson(); }, entry);
}

}  // namespace

Json pendingChangesToJson(const PendingChanges& pending) {
  Json changes = Json::array();
  for (const ConfigChange& change : pending.changes()) {
    // An earlier value may be absent; null holds its place, so the list keeps its length and
    // order.
    Json earlier = Json::array();
    for (const auto& before : change.earlier)
      earlier.push_back(before ? entryJson(*before) : Json());
    Json item = Json::object();
    item["key"] = change.key;
    item["kind"] = kindOf(change.entry);
    item["entry"] = entryJson(change.entry);
    item["stamp"] = change.stamp;
    item["earlier"] = std::move(earlier);
    // Watched after it was confirmed, or carried by an upload that no read has shown yet.
    if (change.guardedUntilUs)
      item["state"] = "confirmed";
    else if (change.sent)
      item["state"] = "sent";
    changes.push_back(std::move(item));
  }
  Json file = Json::object();
  file["version"] = kPendingFileVersion;
  file["changes"] = std::move(changes);
  return file;
}

std::vector<ConfigChange> pendingChangesFromJson(const Json& json) {
  requireObject(json, "The pending changes");
  const Json& version = member(json, "version");
  if (!version.is_number_integer() || version.get<int>() != kPendingFileVersion)
    throw FormatError("The pending changes are of another version");
  std::vector<ConfigChange> changes;
  for (const Json& item : requireArray(member(json, "changes"), "\"changes\"")) {
    requireObject(item, "A pending change");
    ConfigChange change;
    change.key = requiredText(item, "key");
    const std::string kind = requiredText(item, "kind");
    change.entry = entryFromJson(kind, member(item, "entry"));
    change.stamp = requiredText(item, "stamp");
    for (const Json& before : requireArray(member(item, "earlier"), "\"earlier\""))
      change.earlier.push_back(before.is_null() ? std::nullopt
                                                : std::optional(entryFromJson(kind, before)));
    if (change.earlier.empty()) throw FormatError("A pending change without what it replaced");
    const Json& state = member(item, "state");
    if (!state.is_null() && state != "sent" && state != "confirmed")
      throw FormatError("A pending change of an unknown state");
    // Either state marks the change as sent, so "confirmed" sets this flag too; a null state
    // leaves it unset.
    change.sent = !state.is_null();
    // The watch's end is set again when the change is taken back.
    if (state == "confirmed") change.guardedUntilUs = 0;
    changes.push_back(std::move(change));
  }
  return changes;
}

std::string courseIdForFileName(const std::string& courseId) {
  static const char* hex = "0123456789ABCDEF";
  std::string name;
  // The byte is unsigned so that c >> 4 stays within 0 to 15 for bytes above 127. A "/" (0x2F)
  // gives 2 and 15, so "%2F", and "%" itself becomes "%25", which keeps different ids from sharing
  // a name.
  for (unsigned char c : courseId) {
    if (g_ascii_isalnum(c) || c == '-' || c == '_') {
      name += static_cast<char>(c);
    } else {
      name += '%';
      name += hex[c >> 4];
      name += hex[c & 15];
    }
  }
  return name;
}

std::string pendingFileName(const std::string& courseId) {
  return "pending-" + courseIdForFileName(courseId) + ".json";
}

}  // namespace gradeloom
