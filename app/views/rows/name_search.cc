#include "app/views/rows/name_search.h"

#include <glib.h>

namespace gradeloom {

std::string searchForm(const std::string& text) {
  gchar* decomposed =
      g_utf8_normalize(text.c_str(), static_cast<gssize>(text.size()), G_NORMALIZE_ALL);
  if (!decomposed) return text;  // not UTF-8: compared as it is
  std::string bare;
  for (const gchar* p = decomposed; *p; p = g_utf8_next_char(p)) {
    const gunichar c = g_utf8_get_char(p);
    if (g_unichar_ismark(c)) continue;
    bare.append(p, g_utf8_next_char(p) - p);
  }
  g_free(decomposed);
  gchar* folded = g_utf8_casefold(bare.c_str(), static_cast<gssize>(bare.size()));
  std::string result = folded ? folded : bare;
  g_free(folded);
  return result;
}

bool nameMatches(const std::string& name, const std::string& query) {
  if (query.empty()) return true;
  return searchForm(name).find(searchForm(query)) != std::string::npos;
}

}  // namespace gradeloom
