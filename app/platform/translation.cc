/*
 * Connects the program to gettext and fills pieces into translated patterns. `formatted` scans the
 * pattern itself instead of calling printf, so a wrong placeholder in a translation cannot read an
 * argument that was not given.
 */
#include "app/platform/translation.h"

#include <cctype>
#include <clocale>
#include <vector>

namespace gradeloom {

void setUpTranslations(const std::string& localeDir) {
  std::setlocale(LC_ALL, "");
  bindtextdomain(kTextDomain, localeDir.c_str());
  bind_textdomain_codeset(kTextDomain, "UTF-8");
  textdomain(kTextDomain);
}

std::string counted(unsigned long count, const char* singular, const char* plural) {
  // The count goes in twice: once to choose the plural form, once to fill "%lu".
  gchar* text = g_strdup_printf(ngettext(singular, plural, count), count);
  std::string result = text;
  g_free(text);
  return result;
}

std::string formatted(std::string_view pattern, std::initializer_list<std::string_view> pieces) {
  const std::vector<std::string_view> given(pieces);
  std::string result;
  std::size_t next = 0;
  for (std::size_t at = 0; at < pattern.size(); ++at) {
    if (pattern[at] != '%' || at + 1 == pattern.size()) {
      result += pattern[at];
      continue;
    }
    if (pattern[at + 1] == '%') {
      result += '%';
      ++at;
      continue;
    }
    // "%s" or "%N$s"
    std::size_t end = at + 1, index = next;
    if (std::isdigit(static_cast<unsigned char>(pattern[end]))) {
      std::size_t number = 0;
      while (end < pattern.size() && std::isdigit(static_cast<unsigned char>(pattern[end])))
        number = number * 10 + static_cast<std::size_t>(pattern[end++] - '0');
      // Digits without a closing "$", or the number 0: only the percent sign is copied, and the
      // scan goes on with the digits as plain text.
      if (end >= pattern.size() || pattern[end] != '$' || number == 0) {
        result += pattern[at];
        continue;
      }
      // Numbers count from 1 and leave `next` alone: with the pieces a and b, "%2$s %s" gives "b
      // a".
      index = number - 1;
      ++end;
    } else {
      ++next;
    }
    if (end >= pattern.size() || pattern[end] != 's' || index >= given.size()) {
      result += pattern.substr(at, end + 1 - at);
      at = end;
      continue;
    }
    result += given[index];
    at = end;
  }
  return result;
}

}  // namespace gradeloom
