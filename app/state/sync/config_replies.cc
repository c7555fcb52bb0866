/*
 * Turns Canvas's JSON replies into the values the file store works with: the matching file in a
 * listing, the details of one file, and the ticket for an upload. Members that are needed raise an
 * error when missing or malformed, while optional ones, such as size and folder, become nothing.
 */
#include "app/state/sync/config_replies.h"

#include "app/platform/errors.h"
#include "app/platform/uri.h"
#include "app/state/config/config_file.h"

namespace gradeloom {

namespace {

// Whether `file` is newer than `than`: by "updated_at" (a record without one is oldest), then
// by the larger id.
bool newer(const Json& file, const Json& than) {
  auto time = [](const Json& record) {
    const Json& text = member(record, "updated_at");
    return text.is_string() ? DateTime::parseIso8601(text.get<std::string>()) : std::nullopt;
  };
  auto a = time(file), b = time(than);
  // A file with a time beats one without, and two times are compared directly. Equal times, or
  // none on both sides, leave it to the ids.
  if (a != b) return a && (!b || *b < *a);
  const Json& idA = member(file, "id");
  const Json& idB = member(than, "id");
  // Compared as numbers, so 12 is newer than 9; an integer id also beats a missing one.
  return idA.is_number_integer() &&
         (!idB.is_number_integer() || idA.get<std::int64_t>() > idB.get<std::int64_t>());
}

}  // namespace

ConfigFileSearch findConfigFile(const Json& records) {
  const Json* newest = nullptr;
  for (const Json& file : requireArray(records, "The file listing")) {
    requireObject(file, "A file record");
    if (member(file, "filename") != ConfigFile::kFileName &&
        member(file, "display_name") != ConfigFile::kFileName)
      continue;
    // Checked only for files that bear the configuration's name, so an odd id on another file does
    // no harm. A null id is let through: the file is then reported as found, but without an id.
    const Json& id = member(file, "id");
    if (!id.is_null() && !id.is_number_integer())
      throw FormatError("The configuration's file id must be an integer");
    // On a full tie the earlier record in the listing stays.
    if (!newest || newer(file, *newest)) newest = &file;
  }
  if (!newest) return {};
  const Json& id = member(*newest, "id");
  const Json& folder = member(*newest, "folder_id");
  return {true, id.is_null() ? std::nullopt : std::optional<FileId>(textForm(id)),
          folder.is_number_integer() ? std::optional<std::string>(textForm(folder)) : std::nullopt};
}

ConfigFileRecord readConfigFileRecord(const std::string& body) {
  Json record = parseJson(body);
  requireObject(record, "The file record");
  // A record lacking its address or its time is reported as a missing file, not as a format error.
  if (!record.contains("url") || !record.contains("updated_at"))
    throw FileNotFound(ConfigFile::kFileName);
  DateTime updatedAt = requiredDateTime(record, "updated_at");
  const Json& size = member(record, "size");
  const Json& folder = member(record, "folder_id");
  return {requireUri(requiredText(record, "url"), "The file's \"url\""), updatedAt,
          size.is_number_integer() ? std::optional<std::int64_t>(size.get<std::int64_t>())
                                   : std::nullopt,
          folder.is_number_integer() ? std::optional<std::string>(textForm(folder)) : std::nullopt};
}

UploadTicket readUploadTicket(const std::string& body) {
  Json reply = parseJson(body);
  requireObject(reply, "The upload reply");
  UploadTicket ticket;
  ticket.uploadUrl = requireUri(requiredText(reply, "upload_url"), "\"upload_url\"");
  const Json& params = requireObject(member(reply, "upload_params"), "\"upload_params\"");
  for (const auto& [name, value] : params.items()) {
    // A number or null is refused, not converted to text, and the whole ticket fails with it.
    if (!value.is_string()) throw FormatError("Every \"upload_params\" value must be a string");
    ticket.fields.push_back({name, value.get<std::string>()});
  }
  return ticket;
}

}  // namespace gradeloom
