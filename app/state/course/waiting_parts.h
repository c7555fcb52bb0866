// The whole listing of a course's waiting work cut into parts by assignment, listed side by
// side, and the parts put back together in the order one listing gives.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/platform/date_time.h"
#include "app/state/canvas_api/canvas_client.h"
#include "app/state/canvas_api/submission.h"

namespace gradeloom {

// What a course's listings of waiting work saw: since when (by the server's clock) the last one
// saw everything, when the last whole one ended (the scheduler's clock), whether one runs, and
// which assignments the last whole one asked for by id (nothing: it asked for all).
struct WaitingListing {
  std::optional<DateTime> seenUntil;
  std::int64_t wholeAtUs = 0;
  int running = 0;
  // A refresh was asked while a listing ran: one more runs when none does.
  bool refreshAfter = false;
  std::optional<std::set<std::string>> listedAssignments;
  // When the course's load read its assignments, with Canvas's counts of what waits (the
  // scheduler's clock); the next whole listing takes those counts instead of reading them again.
  std::optional<std::int64_t> assignmentsReadAtUs;
};

// One listing of waiting work, followed to its end: what it asks, what it found, and when the
// server answered it.
struct WaitingPart {
  QueryParams query;
  // The records Canvas counts as needing a grade, and the ids of those it does not.
  std::vector<Submission> records;
  std::set<std::string> done;
  // When those that do not wait were graded, where Canvas said.
  std::map<std::string, DateTime> gradedAt;
  std::optional<DateTime> serverDate;
};

// A submission graded while a refresh's listings ran side by side can be in one as waiting and
// in another as graded: the later of its submission and its grade decides. Takes the waiting
// records graded since out of `found`, and out of `done` the graded ones submitted again since.
void settleListedTwice(std::vector<std::vector<Submission>>& found, std::set<std::string>& done,
                       const std::map<std::string, DateTime>& gradedAt);

// What one listing of a course's waiting work asks for, its parts listed side by side.
struct WaitingPlan {
  std::vector<WaitingPart> parts;
  // The assignments the course's listings now cover by id, to be kept once it succeeds.
  std::optional<std::set<std::string>> listedAssignments;
};

// Every submission record of the assignments (all, for none), whatever its state, of the
// students whose enrollment is active: what no state filter can find (a grade removed) is
// among them.
QueryParams everyRecordQuery(const std::vector<std::string>& assignmentIds);

// `known`: the course's assignments in its order, with the waiting work last seen of each.
// Whole: everything, in at most `inFlight` parts by assignment when the assignments are known.
// Otherwise (a listing saw everything before, `last.seenUntil`): what was submitted and what
// was graded since, and whole what the last whole listing did not ask for.
WaitingPlan planWaitingListing(const WaitingListing& last,
                               const std::vector<std::pair<std::string, std::size_t>>& known,
                               bool whole, std::size_t inFlight);

// Since when a listing saw everything: the earliest time its parts were answered by the
// server's clock (`answeredHere` when none said), less `overlapUs`.
DateTime seenUntil(const std::vector<WaitingPart>& parts, const DateTime& answeredHere,
                   std::int64_t overlapUs);

// At most `parts` lists of assignment ids, as even as the weights (the waiting work last seen
// of each assignment) allow: the heaviest assignment goes to the lightest part first. Each
// part keeps the assignments' given order; no part is empty.
std::vector<std::vector<std::string>> splitByAssignment(
    const std::vector<std::pair<std::string, std::size_t>>& weighted, std::size_t parts);

// Numbers the parts' submissions (`listed`) with their places in Canvas's listing order, by id
// (ids that are not numbers come last, by text), leaving each where it is.
void numberInListingOrder(std::vector<std::vector<Submission>>& parts);

// The parts' submissions in Canvas's listing order, numbered as above.
std::vector<Submission> mergeInListingOrder(std::vector<std::vector<Submission>> parts);

}  // namespace gradeloom
