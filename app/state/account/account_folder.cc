/*
 * Builds an account's relative folder name, escaping host and user id separately so that the only
 * slashes are those written here.
 */
#include "app/state/account/account_folder.h"

#include <glib.h>

namespace gradeloom {

std::string textForFileName(const std::string& text) {
  static const char* hex = "0123456789ABCDEF";
  std::string name;
  for (unsigned char c : text) {
    if (g_ascii_isalnum(c) || c == '-' || c == '_') {
      name += static_cast<char>(c);
    } else {
      name += '%';
      // High half first: "." is 0x2E and becomes "%2E", so no part can be "..".
      name += hex[c >> 4];
      name += hex[c & 15];
    }
  }
  return name;
}

std::string accountFolderName(const std::string& host, const UserId& userId) {
  return "accounts/" + textForFileName(host) + "/" + textForFileName(userId.text());
}

}  // namespace gradeloom
