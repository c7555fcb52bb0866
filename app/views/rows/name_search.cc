/*
 * Compares names by a reduced form: nameMatches puts both name and query through searchForm and
 * looks for the query's form inside the name's.
 */
#include "app/views/rows/name_search.h"

#include <glib.h>

#include "app/platform/gobject_ptr.h"

namespace gradeloom {

std::string searchForm(const std::string& text) {
  // Decomposing first splits "ë" into "e" and a separate mark, which the loop can then drop; a
  // precomposed letter would keep its accent.
  GCharPtr decomposed(
      g_utf8_normalize(text.c_str(), static_cast<gssize>(text.size()), G_NORMALIZE_ALL));
  if (!decomposed) return text;  // not UTF-8: compared as it is
  std::string bare;
  for (const gchar* p = decomposed.get(); *p; p = g_utf8_next_char(p)) {
    const gunichar c = g_utf8_get_char(p);
    if (g_unichar_ismark(c)) continue;
    bare.append(p, g_utf8_next_char(p) - p);
  }
  GCharPtr folded(g_utf8_casefold(bare.c_str(), static_cast<gssize>(bare.size())));
  return folded ? std::string(folded.get()) : bare;
}

bool nameMatches(const std::string& name, const std::string& query) {
  if (query.empty()) return true;
  return searchForm(name).find(searchForm(query)) != std::string::npos;
}

}  // namespace gradeloom
