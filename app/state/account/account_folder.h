// Where one account's files live on this computer: kept courses, pending changes and the course
// list belong to the account (the Canvas host and the user Canvas names for the token), so that
// another account, on this host or another, never reads them.
#pragma once

#include <string>

#include "app/state/canvas_api/ids.h"

namespace gradeloom {

// A text as part of a file name: its letters, digits, "-" and "_" as they are, every other byte
// as "%XX", so that no id or host name can name another folder.
std::string textForFileName(const std::string& text);

// "accounts/<host>/<user id>", each part as above.
std::string accountFolderName(const std::string& host, const UserId& userId);

}  // namespace gradeloom
