// Readers of Canvas's replies in the configuration's download and upload: the Files search,
// the file record and the upload ticket. Each fails with FormatError (or FileNotFound) on a
// reply that lacks what the step needs.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/platform/date_time.h"
#include "app/platform/http.h"
#include "app/platform/json.h"
#include "app/state/canvas_api/ids.h"

namespace gradeloom {

// The file record named "gradeloom_config.json" (its "filename" or "display_name", exact,
// case-sensitive) in the search results: when several match (racing uploads, a copy in another
// folder), the newest by "updated_at", then the larger id, so that reads and writes meet in one
// file. Its id (nothing when null) and its folder. Every record must be an object, and a
// matching one's id an integer or null.
struct ConfigFileSearch {
  bool found = false;
  std::optional<FileId> id;
  std::optional<std::string> folderId;
};
ConfigFileSearch findConfigFile(const Json& records);

// The file record: its download address and modification time.
struct ConfigFileRecord {
  std::string url;
  DateTime updatedAt;
  // The size the record states, when it states one.
  std::optional<std::int64_t> size;
  // The folder the file is in, when the record says.
  std::optional<std::string> folderId;
};
ConfigFileRecord readConfigFileRecord(const std::string& body);

// Step one's reply: where to send the file, and the form fields to send before it.
struct UploadTicket {
  std::string uploadUrl;
  std::vector<FormField> fields;
};
UploadTicket readUploadTicket(const std::string& body);

}  // namespace gradeloom
