/*
 * Finds a longest rising run of new places, in n log n time, by keeping the best run ending for
 * each length and then walking back through before.
 */
#include "app/views/rows/rows_in_place.h"

#include <algorithm>

namespace gradeloom {

std::vector<bool> rowsThatStay(const std::vector<std::optional<std::size_t>>& newPlace) {
  constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  // tails[k]: the shown index ending the best rising run of length k + 1 found so far.
  std::vector<std::size_t> tails;
  std::vector<std::size_t> before(newPlace.size(), kNone);
  for (std::size_t i = 0; i < newPlace.size(); ++i) {
    if (!newPlace[i]) continue;
    const std::size_t place = *newPlace[i];
    auto at =
        std::lower_bound(tails.begin(), tails.end(), place,
                         [&](std::size_t shown, std::size_t p) { return *newPlace[shown] < p; });
    // With new places 2, 0, 1, the 0 replaces the 2 as the end of length 1, the 1 extends it, and
    // rows 1 and 2 stay.
    if (at != tails.begin()) before[i] = *(at - 1);
    if (at == tails.end())
      tails.push_back(i);
    else
      *at = i;
  }
  std::vector<bool> stays(newPlace.size(), false);
  for (std::size_t i = tails.empty() ? kNone : tails.back(); i != kNone; i = before[i])
    stays[i] = true;
  return stays;
}

}  // namespace gradeloom
