/*
 * Reads the page links out of a "link" header and rewrites page numbers in such addresses. Both
 * header readers cut the value into entries and the entries into pieces, then look for their rel
 * among the pieces after the target. The last page's number together with an address that has a
 * numeric page gives the addresses of the pages between, while bookmark pages leave just the next
 * link to follow.
 */
#include "app/state/canvas_api/link_header.h"

#include <glib.h>

#include <vector>

#include "app/platform/errors.h"
#include "app/platform/gobject_ptr.h"
#include "app/platform/uri.h"

namespace gradeloom {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::vector<std::string> splitEntries(const std::string& value) {
  std::vector<std::string> entries;
  // A value without a comma is one entry and keeps its blanks; an empty value gives no entries.
  if (value.find(',') == std::string::npos) {
    if (!value.empty()) entries.push_back(value);
    return entries;
  }
  std::string entry;
  for (char c : value) {
    if (c == ',') {
      while (!entry.empty() && isBlank(entry.back())) entry.pop_back();
      entries.push_back(entry);
      // The emptied entry makes the blanks after this comma be skipped, so "a , b" gives "a" and
      // "b". Blanks before the first entry are kept.
      entry.clear();
    } else if (!(entry.empty() && isBlank(c) && !entries.empty())) {
      entry += c;
    }
  }
  entries.push_back(entry);
  return entries;
}

std::vector<std::string> splitAt(const std::string& text, const std::string& separator) {
  std::vector<std::string> pieces;
  std::size_t start = 0;
  for (std::size_t found; (found = text.find(separator, start)) != std::string::npos;
       start = found + separator.size())
    pieces.push_back(text.substr(start, found - start));
  // The rest is added even when empty, so there is at least one piece and callers can read
  // pieces[0].
  pieces.push_back(text.substr(start));
  return pieces;
}

}  // namespace

std::string nextPageUri(const std::string& linkHeader, const std::string& current) {
  std::string candidate = current;
  for (const std::string& entry : splitEntries(linkHeader)) {
    std::vector<std::string> pieces = splitAt(entry, "; ");
    std::string target;
    for (char c : pieces[0])
      if (c != '<' && c != '>') target += c;
    for (std::size_t i = 1; i < pieces.size(); ++i) {
      if (pieces[i] != "rel=\"next\"") continue;
      // Checked only for a "next" entry, so a malformed target under another rel does not fail the
      // call.
      std::string printed = requireUri(target, "The next-page link");
      candidate = std::move(printed);
    }
  }
  return candidate;
}

std::optional<int> lastPageNumber(const std::string& linkHeader) {
  std::optional<int> last;
  for (const std::string& entry : splitEntries(linkHeader)) {
    std::vector<std::string> pieces = splitAt(entry, "; ");
    bool isLast = false;
    for (std::size_t i = 1; i < pieces.size(); ++i) isLast = isLast || pieces[i] == "rel=\"last\"";
    if (!isLast) continue;
    std::string target;
    for (char c : pieces[0])
      if (c != '<' && c != '>') target += c;
    for (const std::string& parameter : splitAt(queryOf(target), "&")) {
      // Matched at the start only, so "per_page=50" is passed over.
      if (parameter.rfind("page=", 0) != 0) continue;
      std::string digits = parameter.substr(5);
      // Nine digits make at most 999999999, which fits an int, so stoi cannot throw here.
      if (digits.empty() || digits.size() > 9 ||
          digits.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
      last = std::stoi(digits);
    }
  }
  return last;
}

std::string withPageNumber(const std::string& uri, int page) {
  const std::size_t queryStart = uri.find('?');
  if (queryStart == std::string::npos) return {};
  const std::size_t fragment = uri.find('#', queryStart);
  const std::string query =
      uri.substr(queryStart + 1,
                 fragment == std::string::npos ? std::string::npos : fragment - queryStart - 1);
  std::string rebuilt;
  bool numbered = false;
  for (const std::string& parameter : splitAt(query, "&")) {
    std::string part = parameter;
    if (parameter.rfind("page=", 0) == 0) {
      const std::string digits = parameter.substr(5);
      if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos) return {};
      part = "page=" + std::to_string(page);
      numbered = true;
    }
    rebuilt += (rebuilt.empty() ? "" : "&") + part;
  }
  if (!numbered) return {};
  return uri.substr(0, queryStart + 1) + rebuilt +
         (fragment == std::string::npos ? "" : uri.substr(fragment));
}

std::string queryOf(const std::string& uri) {
  // The encoded form is kept so that an escaped "&" (%26) inside a value does not split it later.
  // An address that cannot be parsed has an empty query here, not an error.
  GUriPtr parsed(g_uri_parse(uri.c_str(), G_URI_FLAGS_ENCODED, nullptr));
  if (!parsed || !g_uri_get_query(parsed.get())) return {};
  return g_uri_get_query(parsed.get());
}

}  // namespace gradeloom
