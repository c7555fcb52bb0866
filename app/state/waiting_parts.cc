#include "app/state/waiting_parts.h"

#include <algorithm>
#include <numeric>

namespace gradeloom {

std::vector<std::vector<std::string>> splitByAssignment(
    const std::vector<std::pair<std::string, std::size_t>>& weighted, std::size_t parts) {
  parts = std::min(parts, weighted.size());
  if (parts == 0) return {};
  std::vector<std::size_t> heaviestFirst(weighted.size());
  std::iota(heaviestFirst.begin(), heaviestFirst.end(), 0);
  std::stable_sort(heaviestFirst.begin(), heaviestFirst.end(), [&](std::size_t a, std::size_t b) {
    return weighted[a].second > weighted[b].second;
  });
  std::vector<std::size_t> load(parts, 0);
  std::vector<std::size_t> partOf(weighted.size(), 0);
  for (std::size_t index : heaviestFirst) {
    const auto lightest =
        static_cast<std::size_t>(std::min_element(load.begin(), load.end()) - load.begin());
    partOf[index] = lightest;
    // Every assignment costs at least one request.
    load[lightest] += std::max<std::size_t>(weighted[index].second, 1);
  }
  std::vector<std::vector<std::string>> split(parts);
  for (std::size_t i = 0; i < weighted.size(); ++i) split[partOf[i]].push_back(weighted[i].first);
  return split;
}

std::vector<Submission> mergeInListingOrder(std::vector<std::vector<Submission>> parts) {
  std::vector<Submission> all;
  std::size_t total = 0;
  for (const auto& part : parts) total += part.size();
  all.reserve(total);
  // Each part goes as soon as it is moved, so that a big listing is held about once.
  for (auto& part : parts) {
    std::move(part.begin(), part.end(), std::back_inserter(all));
    std::vector<Submission>().swap(part);
  }
  const auto numeric = [](const std::string& id) {
    return !id.empty() && id.find_first_not_of("0123456789") == std::string::npos;
  };
  // In place (a stable sort would take a second buffer as big): each submission is in one
  // part only, so no two ids are the same.
  std::sort(all.begin(), all.end(), [&](const Submission& a, const Submission& b) {
    const bool aNumber = numeric(a.id);
    const bool bNumber = numeric(b.id);
    if (aNumber != bNumber) return aNumber;
    if (aNumber && a.id.size() != b.id.size()) return a.id.size() < b.id.size();
    return a.id < b.id;
  });
  return all;
}

}  // namespace gradeloom
