// The program's texts in the user's language (GNU gettext, domain "gradeloom"): `_("text")`
// marks and translates a text, `N_("text")` only marks one that is translated later, and
// `counted` gives a count with its noun in the right plural form ("1 student", "2 students").
// Without a translation, or before setUpTranslations, every text stays as written.
#pragma once

#include <glib/gi18n.h>

#include <initializer_list>
#include <string>
#include <string_view>

namespace gradeloom {

inline constexpr const char* kTextDomain = "gradeloom";

// Binds the domain to `localeDir` (the bundle's own `locale` folder) and takes the user's
// locale from the environment.
void setUpTranslations(const std::string& localeDir);

// `singular` and `plural` hold one "%lu" for the count: "%lu student", "%lu students".
std::string counted(unsigned long count, const char* singular, const char* plural);

// A translated pattern with its pieces put in: each "%s" takes the next piece, "%2$s" the second
// (so a translation can change their order), "%%" is a percent sign. A pattern naming a piece
// that is not given keeps the placeholder as it is.
std::string formatted(std::string_view pattern, std::initializer_list<std::string_view> pieces);

}  // namespace gradeloom
