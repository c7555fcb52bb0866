// Readers of Canvas's replies in the configuration's download and upload: the Files search,
// the file record and the upload ticket. Each fails with FormatError (or FileNotFound) on a
// reply that lacks what the step needs.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/platform/date_time.h"
#include "app/platform/http.h"
#include "app/platform/json.h"

namespace gradeloom {

// The id of the first file record named "gradeloom_config.json" (exact, case-sensitive) in
// the search results; nothing when there is none or its id is null. Every record must be an
// object, and the matching one's id an integer or null.
struct ConfigFileSearch {
  bool found = false;
  std::optional<std::string> id;
};
ConfigFileSearch findConfigFile(const Json& records);

// The file record: its download address and modification time.
struct ConfigFileRecord {
  std::string url;
  DateTime updatedAt;
};
ConfigFileRecord readConfigFileRecord(const std::string& body);

// Step one's reply: where to send the file, and the form fields to send before it.
struct UploadTicket {
  std::string uploadUrl;
  std::vector<FormField> fields;
};
UploadTicket readUploadTicket(const std::string& body);

}  // namespace gradeloom
