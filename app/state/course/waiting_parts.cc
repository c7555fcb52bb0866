#include "app/state/course/waiting_parts.h"

#include <algorithm>
#include <cstdint>
#include <numeric>

namespace gradeloom {

namespace {

// The listing of the waiting work; with assignment ids, of those assignments only. Canvas's
// own count takes students whose enrollment is active by its state (not by the course's
// dates), and work submitted or quiz answers waiting for a person; the records are judged
// again here, which also covers a server that ignores a filter.
QueryParams waitingQuery(const std::vector<std::string>& assignmentIds = {}) {
  QueryParams query{{"student_ids", {"all"}},
                    {"include[]", {"group", "html_url"}},
                    {"workflow_state[]", {"submitted", "pending_review"}},
                    {"enrollment_state", {"active"}},
                    {"state_based_on_date", {"false"}},
                    {"per_page", {"150"}}};
  if (!assignmentIds.empty()) query.push_back({"assignment_ids[]", assignmentIds});
  return query;
}

}  // namespace

QueryParams everyRecordQuery(const std::vector<std::string>& assignmentIds) {
  QueryParams query = waitingQuery(assignmentIds);
  std::erase_if(query, [](const auto& parameter) { return parameter.first == "workflow_state[]"; });
  return query;
}

namespace {

// The listing of every submission changed since `since` by `filter`; without a state, for a
// grade (the records themselves tell what waits).
QueryParams sinceQuery(const std::string& filter, const DateTime& since, bool waitingOnly) {
  QueryParams query = waitingOnly ? waitingQuery() : everyRecordQuery({});
  query.push_back({filter, {since.toIso8601()}});
  return query;
}

}  // namespace

WaitingPlan planWaitingListing(const WaitingListing& last,
                               const std::vector<std::pair<std::string, std::size_t>>& known,
                               bool whole, std::size_t inFlight) {
  WaitingPlan plan;
  const auto part = [&plan](QueryParams query) {
    plan.parts.push_back({std::move(query), {}, {}, {}, {}});
  };
  if (whole || !last.seenUntil) {
    if (known.size() < 2) {
      part(waitingQuery());
      return plan;
    }
    for (const auto& ids : splitByAssignment(known, inFlight)) part(waitingQuery(ids));
    plan.listedAssignments.emplace();
    for (const auto& [id, count] : known) plan.listedAssignments->insert(id);
    return plan;
  }
  part(sinceQuery("submitted_since", *last.seenUntil, true));
  part(sinceQuery("graded_since", *last.seenUntil, false));
  // Assignments the last whole listing did not know (the course was read again since) are
  // listed whole now, or their older waiting work would stay hidden until the next one.
  if (last.listedAssignments) {
    plan.listedAssignments = last.listedAssignments;
    std::vector<std::string> unlisted;
    for (const auto& [id, count] : known)
      if (plan.listedAssignments->insert(id).second) unlisted.push_back(id);
    if (!unlisted.empty()) part(waitingQuery(unlisted));
  }
  return plan;
}

DateTime seenUntil(const std::vector<WaitingPart>& parts, const DateTime& answeredHere,
                   std::int64_t overlapUs) {
  std::optional<DateTime> answered;
  for (const WaitingPart& part : parts)
    if (part.serverDate && (!answered || *part.serverDate < *answered)) answered = part.serverDate;
  return DateTime::fromUnixMicroseconds(answered.value_or(answeredHere).unixMicroseconds() -
                                        overlapUs);
}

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

void numberInListingOrder(std::vector<std::vector<Submission>>& parts) {
  const auto numeric = [](const std::string& id) {
    return !id.empty() && id.find_first_not_of("0123456789") == std::string::npos;
  };
  // Places, not submissions, are sorted: a big listing is not held twice.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> places;
  for (std::size_t part = 0; part < parts.size(); ++part)
    for (std::size_t i = 0; i < parts[part].size(); ++i)
      places.emplace_back(static_cast<std::uint32_t>(part), static_cast<std::uint32_t>(i));
  const auto at = [&parts](const std::pair<std::uint32_t, std::uint32_t>& place) -> Submission& {
    return parts[place.first][place.second];
  };
  std::sort(places.begin(), places.end(), [&](const auto& x, const auto& y) {
    const std::string& a = at(x).id;
    const std::string& b = at(y).id;
    const bool aNumber = numeric(a);
    const bool bNumber = numeric(b);
    if (aNumber != bNumber) return aNumber;
    if (aNumber && a.size() != b.size()) return a.size() < b.size();
    return a < b;
  });
  for (std::size_t rank = 0; rank < places.size(); ++rank)
    at(places[rank]).listed = static_cast<std::uint32_t>(rank);
}

std::vector<Submission> mergeInListingOrder(std::vector<std::vector<Submission>> parts) {
  numberInListingOrder(parts);
  std::vector<Submission> all;
  std::size_t total = 0;
  for (const auto& part : parts) total += part.size();
  all.reserve(total);
  for (auto& part : parts) std::move(part.begin(), part.end(), std::back_inserter(all));
  std::sort(all.begin(), all.end(),
            [](const Submission& a, const Submission& b) { return a.listed < b.listed; });
  return all;
}

void settleListedTwice(std::vector<std::vector<Submission>>& found, std::set<std::string>& done,
                       const std::map<std::string, DateTime>& gradedAt) {
  for (std::vector<Submission>& part : found)
    std::erase_if(part, [&](const Submission& s) {
      if (!done.contains(s.id)) return false;
      auto graded = gradedAt.find(s.id);
      if (graded != gradedAt.end() && !(graded->second < s.submittedAt)) return true;
      done.erase(s.id);
      return false;
    });
}

}  // namespace gradeloom
