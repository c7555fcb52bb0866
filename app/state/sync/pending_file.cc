/*
 * Turns a course's pending changes into JSON and back, and rewrites the text of a file that
 * several running copies of the program share. Text and JSON come in as arguments and go out as
 * results, so reading and writing the disk is left to the caller. Items are told apart by their
 * "writer" and by key and stamp: one path puts a writer's present changes in place of its old
 * ones, another keeps what other live writers hold. The parser fails on malformed input, while the
 * two text functions catch that failure and fall back.
 */
#include "app/state/sync/pending_file.h"

#include <glib.h>

#include "app/platform/errors.h"
#include "app/state/account/account_folder.h"

namespace gradeloom {

namespace {

// These names are the file's format and must match those entryFromJson accepts. Whatever is not an
// assignment or a student falls through to "groups", so a further entry type needs its own line in
// both.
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

Json pendingChangesToJson(const PendingChanges& pending, const std::string& writer) {
  Json changes = Json::array();
  for (const ConfigChange& change : pending.changes()) {
    // A null in "earlier" records that the key had no entry then. It keeps its place in the list,
    // and the parser turns it back into an empty optional.
    Json earlier = Json::array();
    for (const auto& before : change.earlier)
      earlier.push_back(before ? entryJson(*before) : Json());
    Json item = Json::object();
    item["key"] = change.key;
    item["kind"] = kindOf(change.entry);
    item["entry"] = entryJson(change.entry);
    item["stamp"] = change.stamp;
    item["earlier"] = std::move(earlier);
    // An item without a writer matches no name later: mergedPendingText keeps it unless it was
    // adopted, and pendingTextOfOthers drops it.
    if (!writer.empty()) item["writer"] = writer;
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

// All or nothing: one malformed change throws, and the changes parsed before it are not returned.
std::vector<ConfigChange> pendingChangesFromJson(const Json& json) {
  requireObject(json, "The pending changes");
  const Json& version = member(json, "version");
  // The type is tested first because get<int>() would turn 1.5 into 1 and let it pass.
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
    // A confirmed change was carried by an upload too, so both states set this flag.
    change.sent = !state.is_null();
    // The watch's end is set again when the change is taken back.
    if (state == "confirmed") change.guardedUntilUs = 0;
    changes.push_back(std::move(change));
  }
  return changes;
}

// The line break keeps the two parts distinct: without it, key "a" with stamp "bc" and key "ab"
// with stamp "c" would give the same name.
std::string adoptedName(const std::string& key, const std::string& stamp) {
  return key + "\n" + stamp;
}

// Other writers' items come first in their old order, then the whole of `own`. If the file holds
// A's k1 and B's k2, and B now has just k3, the result is k1, k3: k2 goes because B no longer
// holds it.
std::string mergedPendingText(const std::optional<std::string>& current, const PendingChanges& own,
                              const std::string& writer, const std::set<std::string>& adopted) {
  Json merged = pendingChangesToJson(own, writer);
  if (!current) return compactJson(merged);
  Json file;
  try {
    file = parseJson(*current);
    requireObject(file, "The pending changes");
    if (member(file, "version") != kPendingFileVersion) return compactJson(merged);
  } catch (const FormatError&) {
    // Nothing another copy wrote can be told apart in it; the start sets such a file aside.
    return compactJson(merged);
  }
  const Json& items = member(file, "changes");
  if (!items.is_array()) return compactJson(merged);
  Json others = Json::array();
  for (const Json& item : items) {
    if (!item.is_object()) continue;
    const Json& by = member(item, "writer");
    if (by.is_string() && by.get<std::string>() == writer) continue;
    const Json& key = member(item, "key");
    const Json& stamp = member(item, "stamp");
    // A change taken over still stands under its former writer's name. Kept here, it would appear
    // twice, and would stay behind after this writer had finished with it.
    if (key.is_string() && stamp.is_string() &&
        adopted.contains(adoptedName(key.get<std::string>(), stamp.get<std::string>())))
      continue;
    others.push_back(item);
  }
  for (Json& item : merged["changes"]) others.push_back(std::move(item));
  merged["changes"] = std::move(others);
  return compactJson(merged);
}

std::optional<std::string> pendingTextOfOthers(
    const std::optional<std::string>& current, const std::string& writer,
    const std::function<bool(const std::string& writer)>& running) {
  if (!current) return std::nullopt;
  Json file;
  try {
    file = parseJson(*current);
    requireObject(file, "The pending changes");
  } catch (const FormatError&) {
    return std::nullopt;
  }
  if (member(file, "version") != kPendingFileVersion) return current;
  const Json& items = member(file, "changes");
  if (!items.is_array()) return std::nullopt;
  Json others = Json::array();
  for (const Json& item : items) {
    // The conditional yields a temporary that the reference keeps alive. An item that is no object
    // becomes null here and so fails the string test below.
    const Json& by = item.is_object() ? member(item, "writer") : Json();
    if (by.is_string() && by.get<std::string>() != writer && running(by.get<std::string>()))
      others.push_back(item);
  }
  if (others.empty()) return std::nullopt;
  // Just the list is replaced, so the file's other members stay as they were read.
  file["changes"] = std::move(others);
  return compactJson(file);
}

std::string pendingFileName(const CourseId& courseId) {
  return "pending-" + textForFileName(courseId.text()) + ".json";
}

}  // namespace gradeloom
