#include "app/platform/translation.h"

#include <clocale>

namespace gradeloom {

void setUpTranslations(const std::string& localeDir) {
  std::setlocale(LC_ALL, "");
  bindtextdomain(kTextDomain, localeDir.c_str());
  bind_textdomain_codeset(kTextDomain, "UTF-8");
  textdomain(kTextDomain);
}

std::string counted(unsigned long count, const char* singular, const char* plural) {
  gchar* text = g_strdup_printf(ngettext(singular, plural, count), count);
  std::string result = text;
  g_free(text);
  return result;
}

}  // namespace gradeloom
