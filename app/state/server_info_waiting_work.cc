// The course's waiting (submitted, ungraded) work: the whole listing, and the refresh that asks
// only for what was submitted or graded since.
#include <set>

#include "app/state/records_read.h"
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

QueryParams waitingQuery() {
  return {{"student_ids", {"all"}},
          {"include", {"group"}},
          {"workflow_state", {"submitted"}},
          {"per_page", {"150"}}};
}

}  // namespace

Task<void> ServerInfoNotifier::getUngraded(CourseId courseId) {
  co_await listUngraded(std::move(courseId), true);
}

Task<void> ServerInfoNotifier::refreshUngraded(CourseId courseId) {
  co_await listUngraded(std::move(courseId), false);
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
  // Records are made page by page as the pages arrive; no page's JSON outlives its page.
  auto waiting = std::make_shared<RecordsRead<Submission>>();
  ListingWatch watch;
  watch.takePage = [waiting](Json& elements) { waiting->read(elements); };
  QueryParams query = waitingQuery();
  if (!whole) query.push_back({"submitted_since", {listing.seenUntil->toIso8601()}});
  PagedList submitted = co_await canvas_->getPaginated(path, std::move(query), std::move(watch));
  // Queues rebuilt from part of the list would hide waiting work: keep the previous ones.
  if (!submitted.complete()) submitted.throwRefused(path);
  waiting->rethrowUnreadable();
  // Since when this listing saw everything, by the server's clock when it says.
  const DateTime seen = DateTime::fromUnixMicroseconds(
      submitted.serverDate.value_or(DateTime::now()).unixMicroseconds() - kRefreshOverlapUs);
  std::set<std::string> done;
  if (!whole) {
    // Graded since: out of the queues, unless submitted again after the grade.
    QueryParams gradedQuery{{"student_ids", {"all"}},
                            {"graded_since", {listing.seenUntil->toIso8601()}},
                            {"per_page", {"150"}}};
    ListingWatch gradedWatch;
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
  keepCourse(courseId);
  notifyListeners();
}

}  // namespace gradeloom
