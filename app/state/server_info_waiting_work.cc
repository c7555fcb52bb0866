// The course's waiting (submitted, ungraded) work: the whole listing, and the refresh that asks
// only for what was submitted or graded since.
#include <map>
#include <set>

#include "app/platform/parallel.h"
#include "app/state/records_read.h"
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

// Today's listing of the waiting work; with assignment ids, of those assignments only.
QueryParams waitingQuery(const std::vector<std::string>& assignmentIds = {}) {
  QueryParams query{{"student_ids", {"all"}},
                    {"include", {"group"}},
                    {"workflow_state", {"submitted"}},
                    {"per_page", {"150"}}};
  if (!assignmentIds.empty()) query.push_back({"assignment_ids[]", assignmentIds});
  return query;
}

// The course's assignments in its order, each with the waiting work last seen of it.
std::vector<std::pair<std::string, std::size_t>> assignmentsByWaiting(const CourseInfo& course) {
  std::map<std::string, std::size_t> waiting;
  auto count = [&waiting](const std::vector<Submission>& list) {
    for (const Submission& s : list) ++waiting[s.assignmentId];
  };
  for (const auto& [grader, list] : course.ungradedByGrader) count(list);
  count(course.ungradedWithoutGrader);
  std::vector<std::pair<std::string, std::size_t>> weighted;
  for (const auto& [id, assignment] : course.assignmentsById)
    weighted.emplace_back(id, waiting.contains(id) ? waiting[id] : 0);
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
  watch.takePage = [waiting](Json& elements) { waiting->read(elements); };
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
  WaitingListing& listing = waitingListings_[courseId];
  // A refresh while a listing runs would only ask again for what that one brings; a whole
  // listing (the course opened, Reload) runs all the same.
  if (!whole && listing.running > 0) co_return;
  const ListingRuns runs(listing.running);
  if (!listing.seenUntil || scheduler_->nowUs() - listing.wholeAtUs >= kWholeListingEveryUs)
    whole = true;
  const std::string path = coursePath(courseId, "/students/submissions");
  std::vector<std::pair<std::string, std::size_t>> known;
  if (const CourseInfo* info = courseInfo(courseId)) known = assignmentsByWaiting(*info);
  // The parts listed side by side; each follows its own pages.
  std::vector<WaitingPart> parts;
  std::optional<std::set<std::string>> listed;
  if (whole && known.size() > 1) {
    for (const auto& ids : splitByAssignment(known, kWaitingPartsInFlight))
      parts.push_back({waitingQuery(ids), {}, {}});
    listed.emplace();
    for (const auto& [id, count] : known) listed->insert(id);
  } else if (whole) {
    parts.push_back({waitingQuery(), {}, {}});
  } else {
    QueryParams since = waitingQuery();
    since.push_back({"submitted_since", {listing.seenUntil->toIso8601()}});
    parts.push_back({std::move(since), {}, {}});
    // Assignments the last whole listing did not know (the course was read again since) are
    // listed whole now, or their older waiting work would stay hidden until the next one.
    if (listing.listedAssignments) {
      listed = listing.listedAssignments;
      std::vector<std::string> unlisted;
      for (const auto& [id, count] : known)
        if (listed->insert(id).second) unlisted.push_back(id);
      if (!unlisted.empty()) parts.push_back({waitingQuery(unlisted), {}, {}});
    }
  }
  std::vector<Job> jobs;
  for (WaitingPart& part : parts)
    jobs.push_back([this, path, out = &part] { return listWaitingPart(path, out); });
  const std::size_t inFlight = jobs.size();
  std::vector<std::exception_ptr> failures = co_await inParallel(std::move(jobs), inFlight);
  for (const std::exception_ptr& failed : failures)
    if (failed) std::rethrow_exception(failed);
  // Since when this listing saw everything, by the server's clock when it says: the part
  // answered first bounds it.
  DateTime answered = DateTime::now();
  bool dated = false;
  std::vector<std::vector<Submission>> found;
  for (WaitingPart& part : parts) {
    if (part.serverDate && (!dated || *part.serverDate < answered)) {
      answered = *part.serverDate;
      dated = true;
    }
    found.push_back(std::move(part.records));
  }
  const DateTime seen =
      DateTime::fromUnixMicroseconds(answered.unixMicroseconds() - kRefreshOverlapUs);
  auto waiting = std::make_shared<RecordsRead<Submission>>();
  waiting->records = mergeInListingOrder(std::move(found));
  std::set<std::string> done;
  if (!whole) {
    // Graded since: out of the queues, unless submitted again after the grade.
    QueryParams gradedQuery{{"student_ids", {"all"}},
                            {"graded_since", {listing.seenUntil->toIso8601()}},
                            {"per_page", {"150"}}};
    ListingWatch gradedWatch;
    gradedWatch.waitOutThrottling = true;
    gradedWatch.takePage = [&done, waiting](Json& elements) {
      Json resubmitted = Json::array();
      for (Json& element : elements) {
        const Json& state = member(element, "workflow_state");
        if (state == "submitted")
          resubmitted.push_back(std::move(element));
        else if (const Json& id = member(element, "id"); !id.is_null())
          done.insert(textForm(id));
      }
      waiting->read(resubmitted);
    };
    PagedList graded =
        co_await canvas_->getPaginated(path, std::move(gradedQuery), std::move(gradedWatch));
    if (!graded.complete()) graded.throwRefused(path);
    waiting->rethrowUnreadable();
  }
  if (CourseInfo* info = courseInfo(courseId)) {
    if (whole)
      info->setUngradedSubmissions(std::move(waiting->records));
    else
      info->updateUngraded(std::move(waiting->records), done);
  }
  WaitingListing& now = waitingListings_[courseId];
  now.seenUntil = seen;
  if (whole) now.wholeAtUs = scheduler_->nowUs();
  if (whole || listed) now.listedAssignments = std::move(listed);
  keepCourse(courseId);
  notifyListeners();
}

}  // namespace gradeloom
