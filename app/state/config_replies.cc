/*
 * Reads three server replies about the shared configuration file: the listing that finds it, the
 * record that tells where to download it, and the ticket for uploading it. Each reader checks the
 * shape before use and throws on a reply it cannot use.
 */
#include "app/state/config_replies.h"

#include "app/platform/errors.h"
#include "app/platform/uri.h"
#include "app/state/config_file.h"

namespace gradeloom {

ConfigFileSearch findConfigFile(const Json& records) {
  for (const Json& file : requireArray(records, "The file listing")) {
    requireObject(file, "A file record");
    if (member(file, "filename") != ConfigFile::kFileName) continue;
    // The first record with the name decides. Id 42 gives "42"; a null or missing id still counts
    // as found, but without an id; the text "42" is refused.
    const Json& id = member(file, "id");
    if (!id.is_null() && !id.is_number_integer())
      throw FormatError("The configuration's file id must be an integer");
    return {true, id.is_null() ? std::nullopt : std::optional<std::string>(textForm(id))};
  }
  return {};
}

ConfigFileRecord readConfigFileRecord(const std::string& body) {
  Json record = parseJson(body);
  requireObject(record, "The file record");
  // Tested before the members are read, so that their absence is told as FileNotFound and not as a
  // format error.
  if (!record.contains("url") || !record.contains("updated_at"))
    throw FileNotFound(ConfigFile::kFileName);
  DateTime updatedAt = requiredDateTime(record, "updated_at");
  return {requireUri(requiredText(record, "url"), "The file's \"url\""), updatedAt};
}

UploadTicket readUploadTicket(const std::string& body) {
  Json reply = parseJson(body);
  requireObject(reply, "The upload reply");
  UploadTicket ticket;
  ticket.uploadUrl = requireUri(requiredText(reply, "upload_url"), "\"upload_url\"");
  const Json& params = requireObject(member(reply, "upload_params"), "\"upload_params\"");
  for (const auto& [name, value] : params.items()) {
    // Numbers and booleans are refused rather than turned into text, so each form field carries
    // exactly the text the server gave.
    if (!value.is_string()) throw FormatError("Every \"upload_params\" value must be a string");
    ticket.fields.push_back({name, value.get<std::string>()});
  }
  return ticket;
}

}  // namespace gradeloom
