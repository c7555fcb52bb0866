// The course's waiting (submitted, ungraded) work: the whole listing, and the refresh that asks
// only for what was submitted or graded since.
#include <map>
#include <set>
#include <utility>

#include "app/platform/parallel.h"
#include "app/state/canvas_api/records_read.h"
#include "app/state/course/waiting_parts.h"
#include "app/state/server_info.h"

namespace gradeloom {

namespace {

// Counts the course's listing as running for as long as the scope lasts.
class ListingRuns {
 public:
  explicit ListingRuns(int& running) : running_(running) { ++running_; }
  ~ListingRuns() { --running_; }
  ListingRuns(const ListingRuns&) = delete;
  ListingRuns& operator=(const ListingRuns&) = delete;

 private:
  int& running_;
};

// The course's assignments in its order, each with the waiting work last seen of it.
std::vector<std::pair<std::string, std::size_t>> assignmentsByWaiting(const CourseInfo& course) {
  std::map<AssignmentId, std::size_t> waiting;
  auto count = [&waiting](const std::vector<Submission>& list) {
    for (const Submission& s : list) ++waiting[s.assignmentId];
  };
  for (const auto& [grader, list] : course.ungradedByGrader) count(list);
  count(course.ungradedWithoutGrader);
  std::vector<std::pair<std::string, std::size_t>> weighted;
  for (const auto& [id, assignment] : course.assignmentsById)
    weighted.emplace_back(id.text(), waiting.contains(id) ? waiting[id] : 0);
  return weighted;
}

// The assignments for which Canvas counts more students waiting than `found` holds.
std::vector<AssignmentId> countedShort(const CourseInfo& course,
                                       const std::vector<std::vector<Submission>>& found) {
  std::map<AssignmentId, std::set<UserId>> students;
  for (const auto& part : found)
    for (const Submission& s : part) students[s.assignmentId].insert(s.userId);
  std::vector<AssignmentId> shortOf;
  for (const auto& [id, assignment] : course.assignmentsById) {
    if (!assignment.needsGradingCount) continue;
    const auto held = students.find(id);
    const std::size_t count = held == students.end() ? 0 : held->second.size();
    if (static_cast<long long>(count) < *assignment.needsGradingCount) shortOf.push_back(id);
  }
  return shortOf;
}

}  // namespace

Task<void> ServerInfoNotifier::getUngraded(CourseId courseId) {
  co_await listUngraded(std::move(courseId), true);
}

Task<void> ServerInfoNotifier::refreshUngraded(CourseId courseId) {
  co_await listUngraded(std::move(courseId), false);
}

Task<void> ServerInfoNotifier::listWaitingPart(std::string path, WaitingPart* part) {
  // Records are made page by page as the pages arrive; no page's JSON outlives its page.
  auto waiting = std::make_shared<RecordsRead<Submission>>();
  ListingWatch watch;
  watch.takePage = [waiting, part](Json& elements) {
    // Canvas's own rule decides, whatever the listing asked for: a record that does not wait
    // (graded, excused) goes to `done`. What is not a record is read, and fails, as it is.
    Json kept = Json::array();
    for (Json& element : elements) {
      if (!element.is_object() || needsGrading(element))
        kept.push_back(std::move(element));
      else if (const Json& id = member(element, "id"); !id.is_null()) {
        part->done.insert(textForm(id));
        const Json& graded = member(element, "graded_at");
        if (graded.is_string())
          if (auto at = DateTime::parseIso8601(graded.get<std::string>()))
            part->gradedAt.emplace(textForm(id), *at);
      }
    }
    elements = std::move(kept);
    waiting->read(elements);
  };
  watch.waitOutThrottling = true;
  PagedList listed = co_await canvas_->getPaginated(path, part->query, std::move(watch));
  // Queues rebuilt from part of the list would hide waiting work: keep the previous ones.
  if (!listed.complete()) listed.throwRefused(path);
  waiting->rethrowUnreadable();
  part->records = std::move(waiting->records);
  part->serverDate = listed.serverDate;
}

Task<void> ServerInfoNotifier::listUngraded(CourseId courseId, bool whole) {
  // A refresh while a listing runs would ask again for what that one brings, side by side; it
  // waits for its end instead. A whole listing (the course opened, Reload) runs all the same.
  if (!whole && waitingListings_[courseId].running > 0) {
    waitingListings_[courseId].refreshAfter = true;
    co_return;
  }
  const std::uint64_t epoch = accountEpoch_;
  co_await listUngradedOnce(courseId, whole);
  while (epoch == accountEpoch_ && waitingListings_[courseId].running == 0 &&
         std::exchange(waitingListings_[courseId].refreshAfter, false))
    co_await listUngradedOnce(courseId, false);
}

Task<void> ServerInfoNotifier::listUngradedOnce(CourseId courseId, bool whole) {
  const Running running(*this);
  const std::uint64_t epoch = accountEpoch_;
  const WaitingListing& last = waitingListings_[courseId];
  const ListingRuns runs(waitingListings_[courseId].running);
  if (!last.seenUntil || scheduler_->nowUs() - last.wholeAtUs >= kWholeListingEveryUs) whole = true;
  std::vector<std::pair<std::string, std::size_t>> known;
  if (const CourseInfo* info = courseInfo(courseId)) known = assignmentsByWaiting(*info);
  WaitingPlan plan = planWaitingListing(last, known, whole, kWaitingPartsInFlight);
  const std::string path = coursePath(courseId, "/students/submissions");
  std::vector<Job> jobs;
  // A whole listing reads the assignments again first, in one of the parts' places (a single
  // short listing): those made since the course was opened, and Canvas's own count of what
  // waits in each; unless the course's load has just read them (once: later counts are older
  // than the listing).
  const bool assignmentsFresh =
      whole && last.assignmentsReadAtUs &&
      scheduler_->nowUs() - *last.assignmentsReadAtUs < kAssignmentsFreshForUs;
  if (whole) waitingListings_[courseId].assignmentsReadAtUs.reset();
  std::optional<RecordsRead<AssignmentGroup>> assignments;
  PagedList assignmentsListed;
  if (whole && !assignmentsFresh) {
    assignments.emplace();
    jobs.push_back([this, courseId, read = &*assignments, out = &assignmentsListed] {
      return listInto(coursePath(courseId, "/assignment_groups"), {{"include[]", {"assignments"}}},
                      readingInto(ListingWatch{}, read), out);
    });
  }
  const std::size_t firstPart = jobs.size();
  for (WaitingPart& part : plan.parts)
    jobs.push_back([this, path, out = &part] { return listWaitingPart(path, out); });
  const std::size_t inFlight = std::max(plan.parts.size(), kWaitingPartsInFlight);
  std::vector<std::exception_ptr> failures = co_await inParallel(std::move(jobs), inFlight);
  for (std::size_t i = firstPart; i < failures.size(); ++i)
    if (failures[i]) std::rethrow_exception(failures[i]);
  // Another account's listing is not this one's.
  if (epoch != accountEpoch_) co_return;
  const DateTime seen = seenUntil(plan.parts, DateTime::now(), kRefreshOverlapUs);
  std::set<std::string> done;
  std::map<std::string, DateTime> gradedAt;
  std::vector<std::vector<Submission>> found;
  for (WaitingPart& part : plan.parts) {
    done.merge(part.done);
    gradedAt.merge(part.gradedAt);
    found.push_back(std::move(part.records));
  }
  settleListedTwice(found, done, gradedAt);
  // Without the assignments (refused, unreadable, failed) the listing stands as it is.
  const bool assignmentsRead =
      assignments && !failures.front() && assignmentsListed.complete() && !assignments->unreadable;
  if (assignmentsRead && courseInfo(courseId)) {
    for (AssignmentGroup& group : assignments->records)
      courseInfo(courseId)->fileAssignmentGroup(std::move(group));
  }
  if (whole && (assignmentsFresh || assignmentsRead) && courseInfo(courseId)) {
    co_await listWhatCanvasCountsMore(courseId, found);
    if (plan.listedAssignments)
      if (const CourseInfo* info = courseInfo(courseId))
        for (const auto& [id, assignment] : info->assignmentsById)
          plan.listedAssignments->insert(id.text());
    if (epoch != accountEpoch_) co_return;
  }
  if (CourseInfo* info = courseInfo(courseId)) {
    if (whole) {
      numberInListingOrder(found);
      info->setUngradedParts(std::move(found));
    } else {
      info->updateUngraded(mergeInListingOrder(std::move(found)), done);
    }
  }
  WaitingListing& now = waitingListings_[courseId];
  now.seenUntil = seen;
  if (whole) now.wholeAtUs = scheduler_->nowUs();
  if (whole || plan.listedAssignments) now.listedAssignments = std::move(plan.listedAssignments);
  cacheCourse(courseId);
  notifyListeners();
}

Task<void> ServerInfoNotifier::listWhatCanvasCountsMore(
    CourseId courseId, std::vector<std::vector<Submission>>& found) {
  std::vector<AssignmentId> shortOf;
  if (const CourseInfo* info = courseInfo(courseId)) shortOf = countedShort(*info, found);
  if (shortOf.empty()) co_return;
  // Each such assignment's every submission of an active student, judged by the same rule.
  std::vector<WaitingPart> parts(shortOf.size());
  std::vector<Job> jobs;
  const std::string path = coursePath(courseId, "/students/submissions");
  for (std::size_t i = 0; i < shortOf.size(); ++i) {
    parts[i].query = everyRecordQuery({shortOf[i].text()});
    jobs.push_back([this, path, out = &parts[i]] { return listWaitingPart(path, out); });
  }
  std::vector<std::exception_ptr> failures =
      co_await inParallel(std::move(jobs), kWaitingPartsInFlight);
  for (std::size_t i = 0; i < parts.size(); ++i) {
    // What could not be listed keeps what the first listing found of it.
    if (failures[i]) continue;
    for (std::vector<Submission>& part : found)
      std::erase_if(part, [&](const Submission& s) { return s.assignmentId == shortOf[i]; });
    found.push_back(std::move(parts[i].records));
  }
}

}  // namespace gradeloom
