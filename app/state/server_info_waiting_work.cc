// The course's waiting (submitted, ungraded) work: the whole listing, and the refresh that asks
// only for what was submitted or graded since.
#include <map>
#include <set>

#include "app/platform/parallel.h"
#include "app/state/canvas_api/records_read.h"
#include "app/state/server_info.h"
#include "app/state/waiting_parts.h"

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
    if (part->gradedSince) {
      // Graded since: out of the queues, unless submitted again after the grade.
      Json resubmitted = Json::array();
      for (Json& element : elements) {
        if (member(element, "workflow_state") == "submitted")
          resubmitted.push_back(std::move(element));
        else if (const Json& id = member(element, "id"); !id.is_null())
          part->done.insert(textForm(id));
      }
      elements = std::move(resubmitted);
    }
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
  const Running running(*this);
  const WaitingListing& last = waitingListings_[courseId];
  // A refresh while a listing runs would only ask again for what that one brings; a whole
  // listing (the course opened, Reload) runs all the same.
  if (!whole && last.running > 0) co_return;
  const ListingRuns runs(waitingListings_[courseId].running);
  if (!last.seenUntil || scheduler_->nowUs() - last.wholeAtUs >= kWholeListingEveryUs) whole = true;
  std::vector<std::pair<std::string, std::size_t>> known;
  if (const CourseInfo* info = courseInfo(courseId)) known = assignmentsByWaiting(*info);
  WaitingPlan plan = planWaitingListing(last, known, whole, kWaitingPartsInFlight);
  const std::string path = coursePath(courseId, "/students/submissions");
  std::vector<Job> jobs;
  for (WaitingPart& part : plan.parts)
    jobs.push_back([this, path, out = &part] { return listWaitingPart(path, out); });
  const std::size_t inFlight = jobs.size();
  std::vector<std::exception_ptr> failures = co_await inParallel(std::move(jobs), inFlight);
  for (const std::exception_ptr& failed : failures)
    if (failed) std::rethrow_exception(failed);
  const DateTime seen = seenUntil(plan.parts, DateTime::now(), kRefreshOverlapUs);
  std::set<std::string> done;
  std::vector<std::vector<Submission>> found;
  for (WaitingPart& part : plan.parts) {
    done.merge(part.done);
    found.push_back(std::move(part.records));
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

}  // namespace gradeloom
