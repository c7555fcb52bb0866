/*
 * Checks three steps in handling a course's waiting submissions by parts. splitByAssignment
 * divides the assignment ids into parts by how much waits on each, mergeInListingOrder joins the
 * submissions of several parts into one numbered list, and settleListedTwice decides for a
 * submission that turns up as both waiting and done. Each step is tested alone on small data built
 * by hand. Where a test runs through a table of cases, the case's name is printed with a failure.
 */
#include "app/state/course/waiting_parts.h"

#include <gtest/gtest.h>

namespace gradeloom {
namespace {

using Parts = std::vector<std::vector<std::string>>;
using Weighted = std::vector<std::pair<std::string, std::size_t>>;

TEST(SplitByAssignmentTest, EvensThePartsOutByTheWaitingWork) {
  struct Case {
    const char* name;
    Weighted weighted;
    std::size_t parts;
    Parts split;
  };
  // In the third case b's 10 is matched by 1 + 2 + 3 + 4 in the other part. The heaviest
  // assignment stands in the first part, while the ids within a part keep the order they came in.
  const std::vector<Case> cases = {
      {"no assignments", {}, 4, {}},
      {"fewer assignments than parts", {{"a", 5}, {"b", 3}}, 4, {{"a"}, {"b"}}},
      {"the heaviest alone, the light ones together",
       {{"a", 1}, {"b", 10}, {"c", 2}, {"d", 3}, {"e", 4}},
       2,
       {{"b"}, {"a", "c", "d", "e"}}},
      {"nothing seen yet: round the parts in turn",
       {{"a", 0}, {"b", 0}, {"c", 0}, {"d", 0}, {"e", 0}},
       2,
       {{"a", "c", "e"}, {"b", "d"}}},
      {"an assignment without waiting work still costs a request",
       {{"a", 0}, {"b", 0}, {"c", 2}},
       2,
       {{"c"}, {"a", "b"}}},
  };
  for (const Case& c : cases) EXPECT_EQ(splitByAssignment(c.weighted, c.parts), c.split) << c.name;
}

TEST(MergeInListingOrderTest, OrdersByIdAsCanvasLists) {
  auto submission = [](std::string id) {
    Submission s;
    s.id = std::move(id);
    return s;
  };
  auto ids = [](const std::vector<Submission>& list) {
    std::vector<std::string> out;
    for (const Submission& s : list) out.push_back(s.id);
    return out;
  };
  std::vector<std::vector<Submission>> parts(3);
  // The third part has x1 ahead of 11, so repeatedly taking the smallest head of the three parts
  // would put 11 after x1 and fail here.
  parts[0] = {submission("9"), submission("100"), submission("x2")};
  parts[1] = {submission("20"), submission("1000")};
  parts[2] = {submission("x1"), submission("11")};
  const std::vector<Submission> merged = mergeInListingOrder(std::move(parts));
  EXPECT_EQ(ids(merged), (std::vector<std::string>{"9", "11", "20", "100", "1000", "x1", "x2"}))
      << "by number, not by text; ids that are not numbers last";
  for (std::size_t i = 0; i < merged.size(); ++i)
    EXPECT_EQ(merged[i].listed, i) << "each numbered with its place, for filing again later";
}

// A refresh lists what was submitted and what was graded since side by side; a submission
// graded or submitted again between the two is in both, and the later event decides.
TEST(SettleListedTwiceTest, TheLaterOfSubmissionAndGradeDecides) {
  auto at = [](const char* text) { return *DateTime::parseIso8601(text); };
  struct Case {
    const char* name;
    std::optional<const char*> gradedAt;
    bool stillWaiting;
  };
  for (const Case& c : std::vector<Case>{
           {"graded after it was submitted", "2026-12-14T10:05:00Z", false},
           {"graded in the same second", "2026-12-14T10:00:00Z", false},
           {"submitted again after the grade", "2026-12-14T09:00:00Z", true},
           {"done without a grade's time (excused)", std::nullopt, true},
       }) {
    Submission listed;
    listed.id = "77";
    listed.submittedAt = at("2026-12-14T10:00:00Z");
    Submission other = listed;
    other.id = "78";
    std::vector<std::vector<Submission>> found = {{listed}, {other}};
    // 77 starts out both in found and in done and must end in exactly one of them; 78 is only in
    // found, so nothing may touch it.
    std::set<std::string> done = {"77"};
    std::map<std::string, DateTime> gradedAt;
    if (c.gradedAt) gradedAt.emplace("77", at(*c.gradedAt));
    settleListedTwice(found, done, gradedAt);
    EXPECT_EQ(found[0].size(), c.stillWaiting ? 1u : 0u) << c.name;
    EXPECT_EQ(done.contains("77"), !c.stillWaiting) << c.name;
    EXPECT_EQ(found[1].size(), 1u) << c.name << ": a record listed once stays";
  }
}

}  // namespace
}  // namespace gradeloom
