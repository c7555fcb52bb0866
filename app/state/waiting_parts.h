// The whole listing of a course's waiting work cut into parts by assignment, listed side by
// side, and the parts put back together in the order one listing gives.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "app/state/canvas_api/submission.h"

namespace gradeloom {

// At most `parts` lists of assignment ids, as even as the weights (the waiting work last seen
// of each assignment) allow: the heaviest assignment goes to the lightest part first. Each
// part keeps the assignments' given order; no part is empty.
std::vector<std::vector<std::string>> splitByAssignment(
    const std::vector<std::pair<std::string, std::size_t>>& weighted, std::size_t parts);

// The parts' submissions in Canvas's listing order, by id (ids that are not numbers come
// last, by text).
std::vector<Submission> mergeInListingOrder(std::vector<std::vector<Submission>> parts);

}  // namespace gradeloom
