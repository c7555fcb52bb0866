// Grading activity: the course's grade-change log of the last 14 days, read incrementally, or
// where the log is refused or empty, the submissions graded in that time.
#include <algorithm>
#include <cstdio>
#include <set>

#include "app/platform/errors.h"
#include "app/platform/parallel.h"
#include "app/state/canvas_api/link_header.h"
#include "app/state/server_info.h"

namespace gradeloom {

namespace {

constexpr std::int64_t kActivityUs = 14LL * 24 * 3600 * 1000000;
// What Canvas was still saving while the last read ran is asked for again.
constexpr std::int64_t kActivityOverlapUs = 120LL * 1000000;

std::string logPath(const CourseId& courseId, const DateTime& from, const DateTime& to) {
  return "/api/v1/audit/grade_change/courses/" + encodePathSegment(courseId.text()) +
         "?start_time=" + from.toIso8601() + "&end_time=" + to.toIso8601() + "&per_page=100";
}

QueryParams gradedSinceQuery(const DateTime& since) {
  return {{std::string("student_ids[]"), {std::string("all")}},
          {std::string("graded_since"), {since.toIso8601()}},
          {std::string("per_page"), {std::string("100")}}};
}

// A graded submission as the one grading it still shows (its last).
std::optional<GradeChange> lastGrading(const Json& submission) {
  if (!submission.is_object()) return std::nullopt;
  const Json& at = member(submission, "graded_at");
  const Json& grader = member(submission, "grader_id");
  if (!at.is_string() || !grader.is_number_integer() || grader.get<std::int64_t>() <= 0)
    return std::nullopt;
  const std::optional<DateTime> when = DateTime::parseIso8601(at.get<std::string>());
  if (!when) return std::nullopt;
  GradeChange change;
  change.id = "submission-" + textForm(submission, "id");
  change.at = *when;
  change.grader = UserId(textForm(grader));
  change.assignmentId = AssignmentId(textForm(submission, "assignment_id"));
  return change;
}

// A day of the log, and what its pages held.
struct LogSlice {
  DateTime from;
  DateTime to;
  std::vector<GradeChange> events;
  bool refused = false;
};

constexpr std::int64_t kSliceUs = 24LL * 3600 * 1000000;
constexpr std::size_t kLogSlicesInFlight = 4;

Task<void> readLogSlice(CanvasClient* canvas, std::string path, LogSlice* out) {
  HttpResponse page = co_await canvas->get(path);
  for (;;) {
    if (page.status != 200) {
      out->refused = true;
      co_return;
    }
    Json body = parseJson(page.body);
    const Json& events = member(body, "events");
    if (!events.is_array()) throw FormatError("The grade-change log has no \"events\"");
    for (const Json& event : events) out->events.push_back(GradeChange::fromJson(event));
    // Canvas leaves out the events of students the reader may not see after paging: a short or
    // even empty page can have more after it.
    const std::string next = nextPageUri(page.header("link"), page.uri);
    if (next == page.uri) break;
    page = co_await canvas->getUri(next);
  }
}

}  // namespace

const GradingActivity* ServerInfoNotifier::gradingActivity(const CourseId& courseId) const {
  const CourseInfo* course = courseInfos.find(courseId);
  return course && (course->gradingActivity.readUntil || course->gradingActivity.failure)
             ? &course->gradingActivity
             : nullptr;
}

Task<bool> ServerInfoNotifier::readGradeChangeLog(CourseId courseId, GradingActivity* activity,
                                                  DateTime now) {
  const DateTime from = activity->readUntil && !activity->lowerBound
                            ? DateTime::fromUnixMicroseconds(
                                  activity->readUntil->unixMicroseconds() - kActivityOverlapUs)
                            : DateTime::fromUnixMicroseconds(now.unixMicroseconds() - kActivityUs);
  std::set<std::string> known;
  if (!activity->lowerBound)
    for (const GradeChange& change : activity->events) known.insert(change.id);
  // One chain of pages a day, a few side by side: a chain's pages come one after another.
  std::vector<LogSlice> slices;
  for (std::int64_t start = from.unixMicroseconds(); start < now.unixMicroseconds();
       start += kSliceUs) {
    LogSlice& slice = slices.emplace_back();
    slice.from = DateTime::fromUnixMicroseconds(start);
    slice.to = DateTime::fromUnixMicroseconds(std::min(start + kSliceUs, now.unixMicroseconds()));
  }
  std::vector<Job> jobs;
  for (LogSlice& slice : slices)
    jobs.push_back([canvas = canvas_.get(), path = logPath(courseId, slice.from, slice.to),
                    out = &slice] { return readLogSlice(canvas, path, out); });
  const std::vector<std::exception_ptr> failed =
      co_await inParallel(std::move(jobs), kLogSlicesInFlight);
  for (const std::exception_ptr& failure : failed)
    if (failure) std::rethrow_exception(failure);
  std::vector<GradeChange> found;
  for (LogSlice& slice : slices) {
    if (slice.refused) co_return false;
    for (GradeChange& change : slice.events)
      if (known.insert(change.id).second) found.push_back(std::move(change));
  }
  // A first read that finds nothing: the log may be kept too briefly, or not at all.
  if (found.empty() && (!activity->readUntil || activity->lowerBound)) co_return false;
  if (activity->lowerBound) activity->events.clear();
  activity->lowerBound = false;
  for (GradeChange& change : found) activity->events.push_back(std::move(change));
  co_return true;
}

Task<void> ServerInfoNotifier::readGradedSince(CourseId courseId, GradingActivity* activity,
                                               DateTime now) {
  const DateTime since = DateTime::fromUnixMicroseconds(now.unixMicroseconds() - kActivityUs);
  PagedList listed = co_await canvas_->getPaginated(coursePath(courseId, "/students/submissions"),
                                                    gradedSinceQuery(since));
  if (!listed.complete()) listed.throwRefused(coursePath(courseId, "/students/submissions"));
  activity->events.clear();
  for (const Json& submission : listed.items)
    if (std::optional<GradeChange> change = lastGrading(submission))
      activity->events.push_back(std::move(*change));
  activity->lowerBound = true;
}

Task<void> ServerInfoNotifier::refreshGradingActivityOrSay(CourseId courseId) {
  const std::uint64_t epoch = accountEpoch_;
  try {
    co_await refreshGradingActivity(courseId);
  } catch (...) {
    const std::string why = describeError(std::current_exception());
    std::fprintf(stderr, "The course's gradings were not read: %s\n", why.c_str());
    // Nothing of one account's failure is told to the next.
    CourseInfo* course = epoch == accountEpoch_ ? courseInfos.find(courseId) : nullptr;
    if (course) {
      course->gradingActivity.failure = why;
      notifyListeners();
    }
  }
}

Task<void> ServerInfoNotifier::refreshGradingActivity(CourseId courseId) {
  const Running running(*this);
  const std::uint64_t epoch = accountEpoch_;
  const DateTime now = DateTime::now();
  const CourseInfo* known = courseInfo(courseId);
  if (!known || !activityReads_.insert(courseId).second) co_return;
  struct ReadEnds {
    std::set<CourseId>& reads;
    CourseId courseId;
    ~ReadEnds() { reads.erase(courseId); }
  } readEnds{activityReads_, courseId};
  GradingActivity activity = known->gradingActivity;
  const bool fromLog = co_await readGradeChangeLog(courseId, &activity, now);
  if (!fromLog) co_await readGradedSince(courseId, &activity, now);
  CourseInfo* course = courseInfos.find(courseId);
  if (epoch != accountEpoch_ || !course) co_return;
  activity.readUntil = now;
  activity.failure.reset();
  const std::int64_t oldest = now.unixMicroseconds() - kActivityUs;
  std::erase_if(activity.events, [oldest](const GradeChange& change) {
    return change.at.unixMicroseconds() < oldest;
  });
  // Kept with the course on this computer when the read learned something.
  const bool learned = activity.events != course->gradingActivity.events ||
                       activity.lowerBound != course->gradingActivity.lowerBound ||
                       !course->gradingActivity.readUntil;
  course->gradingActivity = std::move(activity);
  if (learned) cacheCourse(courseId);
  notifyListeners();
}

}  // namespace gradeloom
