// Canvas's Link-header pagination.
#pragma once

#include <optional>
#include <string>

namespace gradeloom {

// The address of the next page named by a "link" header value, or `current` when there is
// none. Entries are split at commas (with the blanks around them), each entry at "; "; the
// target is the first piece without "<" and ">", and an entry counts when a later piece is
// exactly rel="next". The last such entry wins. Fails with FormatError when that target is
// not a URI.
std::string nextPageUri(const std::string& linkHeader, const std::string& current);

// The number of the last page when the header names one (rel="last" with a numeric "page"
// parameter); nothing for bookmark pages or a missing or odd entry. Never fails.
std::optional<int> lastPageNumber(const std::string& linkHeader);

// `uri` with its numeric "page" parameter set to `page`; "" when it has no numeric one (a
// bookmark page).
std::string withPageNumber(const std::string& uri, int page);

// The query part of a URI ("" when it has none).
std::string queryOf(const std::string& uri);

}  // namespace gradeloom
