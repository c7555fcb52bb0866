/*
 * Groups a queue in place and words the heading of each group: groupByAssignment first makes the
 * headings from the rows as they come, then sorts the rows to match them.
 */
#include "app/views/rows/queue_headings.h"

#include <algorithm>
#include <map>

#include "app/platform/translation.h"

namespace gradeloom {

std::vector<QueueHeading> groupByAssignment(std::vector<QueueRow>& rows) {
  std::map<AssignmentId, std::size_t> placeOf;
  std::vector<QueueHeading> headings;
  for (const QueueRow& row : rows) {
    // For an assignment not met before, the size is the index its new heading is about to get;
    // otherwise emplace changes nothing and found gives the old index.
    auto [found, added] = placeOf.emplace(row.assignmentId, headings.size());
    if (added) headings.push_back({row.assignmentId, row.assignment, 0, row.submittedAt, 0});
    QueueHeading& heading = headings[found->second];
    ++heading.waiting;
    heading.oldest = std::min(heading.oldest, row.submittedAt);
  }
  std::stable_sort(rows.begin(), rows.end(), [&placeOf](const QueueRow& a, const QueueRow& b) {
    return placeOf.at(a.assignmentId) < placeOf.at(b.assignmentId);
  });
  std::size_t first = 0;
  for (QueueHeading& heading : headings) {
    // Groups of 3 and 2 rows start at 0 and 3.
    heading.firstRow = first;
    first += heading.waiting;
  }
  return headings;
}

std::string headingText(const QueueHeading& heading, const DateTime& now) {
  // Translators: an assignment, how many of its submissions wait, and how long the oldest has.
  return formatted(
      _("%s \u2014 %s waiting, oldest %s"),
      {heading.assignment, std::to_string(heading.waiting), elapsedWords(heading.oldest, now)});
}

}  // namespace gradeloom
