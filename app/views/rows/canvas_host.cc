/*
 * Reduces a typed address to its host, dropping whitespace, then the scheme, then everything from
 * the first slash, question mark or hash; a port stays.
 */
#include "app/views/rows/canvas_host.h"

#include <algorithm>
#include <cctype>

namespace gradeloom {

std::string canvasHost(std::string_view typed) {
  std::string host;
  for (char c : typed)
    if (!std::isspace(static_cast<unsigned char>(c))) host.push_back(c);
  // A scheme is letters (and + - .) before "://".
  const std::size_t scheme = host.find("://");
  if (scheme != std::string::npos &&
      std::all_of(host.begin(), host.begin() + static_cast<std::ptrdiff_t>(scheme), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
      }))
    host.erase(0, scheme + 3);
  // With no such character, npos is clamped to the size and nothing is erased.
  host.erase(std::min(host.find_first_of("/?#"), host.size()));
  return host;
}

}  // namespace gradeloom
