/*
 * Converts the whole shared configuration between text, JSON and three maps of entries. Reading
 * goes from fromText through fromJson to each entry type's own fromJson, and one bad entry fails
 * the whole read. Top-level members outside the three sections are kept aside and written back
 * last.
 */
#include "app/state/config/config_file.h"

#include "app/platform/errors.h"

namespace gradeloom {

namespace {

template <typename Entries>
void readSection(const Json& json, const char* key, Entries& into) {
  using Entry = typename Entries::mapped_type;
  // The member's name becomes the map key; the id inside the entry is read separately and not
  // compared with it.
  for (const auto& [id, value] :
       requireObject(member(json, key), std::string("\"") + key + "\"").items())
    into.set(typename Entry::Key(id), Entry::fromJson(value));
}

template <typename Entries>
Json writeSection(const Entries& section) {
  // Starting from an object makes an empty section "{}", which readSection accepts, rather than
  // null.
  Json out = Json::object();
  // The map's keys are distinct: appending needs no search.
  for (const auto& [id, entry] : section) appendMember(out, id.text(), entry.toJson());
  return out;
}

}  // namespace

ConfigFile ConfigFile::fromJson(const Json& json) {
  requireObject(json, "The grading configuration");
  ConfigFile config;
  readSection(json, "assignments", config.assignments);
  readSection(json, "students", config.students);
  readSection(json, "groups", config.groups);
  config.otherMembers = gradeloom::otherMembers(json, {"assignments", "students", "groups"});
  return config;
}

ConfigFile ConfigFile::fromText(const std::string& text) {
  // Checked before parsing, so an oversized text costs no parse. The shift rounds down to whole
  // MB: 20,000,000 bytes are reported as 19 MB, and exactly 16 MB still passes.
  if (text.size() > kMaxBytes)
    throw FormatError(std::string("The shared file ") + kFileName + " is too large to read (" +
                      std::to_string(text.size() >> 20) + " MB; at most " +
                      std::to_string(kMaxBytes >> 20) + " MB)");
  return fromJson(parseJson(text));
}

Json ConfigFile::toJson() const {
  Json out = Json::object();
  appendMember(out, "assignments", writeSection(assignments));
  appendMember(out, "students", writeSection(students));
  appendMember(out, "groups", writeSection(groups));
  appendOtherMembers(out, otherMembers);
  return out;
}

}  // namespace gradeloom
