// Finding rows by a name typed into a search field: case and accents do not count, so "zoe"
// finds "Zoë" and "ANGSTROM" finds "Ångström".
#pragma once

#include <string>

namespace gradeloom {

// The text as compared: decomposed, without combining marks, case-folded.
std::string searchForm(const std::string& text);
// Whether `name` contains `query` (an empty query matches everything).
bool nameMatches(const std::string& name, const std::string& query);

}  // namespace gradeloom
