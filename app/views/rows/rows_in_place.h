// Which shown rows may stay where they are when a list is shown anew in another order.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

namespace gradeloom {

// `newPlace[i]`: where the row shown at `i` goes in the new list, nothing when it goes away.
// Marks the most rows that can stay put, with every other row taken out and put back at its
// new place: the rows of a longest run whose new places rise in the order shown.
std::vector<bool> rowsThatStay(const std::vector<std::optional<std::size_t>>& newPlace);

}  // namespace gradeloom
