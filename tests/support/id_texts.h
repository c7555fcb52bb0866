// Tests write the ids they expect as texts: a list of ids equals a list of texts when each id's
// text is the text in the same place.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "app/state/canvas_api/ids.h"

namespace gradeloom {

template <typename Kind>
bool operator==(const std::vector<Id<Kind>>& ids, const std::vector<std::string>& texts) {
  return std::equal(ids.begin(), ids.end(), texts.begin(), texts.end(),
                    [](const Id<Kind>& id, const std::string& text) { return id.text() == text; });
}

}  // namespace gradeloom
