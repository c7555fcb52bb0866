#include "app/state/config_sync.h"

#include <algorithm>
#include <utility>

#include "app/platform/errors.h"
#include "app/platform/json.h"
#include "app/platform/task.h"
#include "app/state/canvas_api/canvas_errors.h"

namespace gradeloom {

std::string SyncStatus::text() const {
  std::string yieldedText;
  if (yielded > 0)
    yieldedText = std::to_string(yielded) + (yielded == 1 ? " change" : " changes") +
                  " not saved: a colleague's came first";
  switch (state) {
    case State::saved:
      return yielded > 0 ? yieldedText : "All changes saved";
    case State::saving:
      return yielded > 0 ? "Saving… · " + yieldedText : "Saving…";
    case State::notSaved:
    case State::notLoaded: {
      std::string text =
          (state == State::notSaved ? "Not saved: " : "Arrangement not loaded yet: ") + reason +
          "; trying again";
      return yielded > 0 ? text + " · " + yieldedText : text;
    }
  }
  return {};
}

namespace {

std::string userName(const CourseInfo* course, const std::string& userId) {
  const Enrollment* enrollment = course ? course->ta(userId) : nullptr;
  if (!enrollment && course) enrollment = course->student(userId);
  return enrollment && enrollment->user ? enrollment->user->name : userId;
}

std::string itemName(const CourseInfo* course, const YieldedChange& change) {
  if (std::holds_alternative<StudentGrading>(change.ours)) return userName(course, change.key);
  if (std::holds_alternative<GroupGrading>(change.ours)) {
    const Group* group = course ? course->group(change.key) : nullptr;
    return group ? group->name : change.key;
  }
  const Assignment* assignment = course ? course->assignment(change.key) : nullptr;
  return assignment ? assignment->name : change.key;
}

}  // namespace

std::string yieldedMessage(const CourseInfo* course, const YieldedChange& change) {
  const std::string item = itemName(course, change);
  const bool assignment = std::holds_alternative<AssignmentGrading>(change.ours);
  const std::string yours =
      !assignment && takesSomething(change.ours) ? "your claim" : "your change";
  std::optional<std::string> grader;
  if (change.theirs) grader = std::visit([](const auto& e) { return e.graderId; }, *change.theirs);
  if (grader)
    return userName(course, *grader) + " claimed " + item + " first; " + yours + " was not saved.";
  if (assignment)
    return "A colleague changed how " + item + " is graded first; " + yours + " was not saved.";
  return "A colleague changed " + item + " first; " + yours + " was not saved.";
}

namespace {

std::string refusal(int status) {
  if (status == 401) return "Canvas did not accept the access token (status 401)";
  if (status == 403) return "Canvas refused access to the course's files (status 403)";
  if (status >= 500) return "Canvas had a server error (status " + std::to_string(status) + ")";
  return "Canvas refused the request (status " + std::to_string(status) + ")";
}

}  // namespace

SyncFailure describeSyncFailure(std::exception_ptr error) {
  constexpr const char* kThrottled = "Canvas is limiting requests for now (rate limit)";
  try {
    std::rethrow_exception(std::move(error));
  } catch (const NoCredentials&) {
    return {"no Canvas host name or access token is set", false};
  } catch (const RequestRefused& e) {
    if (e.throttled) return {kThrottled, true};
    return {refusal(e.status), false, e.status == 401 || e.status == 403};
  } catch (const ListingRefused& e) {
    if (e.throttled) return {kThrottled, true};
    return {refusal(e.status), false, e.status == 401 || e.status == 403};
  } catch (const HttpError&) {
    return {"Canvas could not be reached", false};
  } catch (const FormatError& e) {
    return {"Canvas's reply could not be read (" + excerpt(e.what(), 120) + ")", false};
  } catch (const std::exception& e) {
    return {excerpt(e.what(), 120), false};
  } catch (...) {
    return {describeError(std::current_exception()), false};
  }
}

unsigned retryDelayMs(unsigned failures, bool throttled) {
  const unsigned first = throttled ? 30000 : 2000;
  const unsigned cap = throttled ? 120000 : 30000;
  unsigned delay = first;
  for (unsigned i = 1; i < failures && delay < cap; ++i) delay *= 2;
  return std::min(delay, cap);
}

SyncStatus CourseSync::status() const {
  SyncStatus status;
  status.unsavedChanges = pending.unsentCount();
  status.yielded = yieldedMessages.size();
  if (!yieldedMessages.empty()) status.latestYielded = yieldedMessages.back();
  status.fileDeletions = fileDeletions;
  status.restorable = deletedCopy.has_value();
  if (!everRead && readFailure) {
    // Changes made meanwhile (a kept course opened without a network) are what matters.
    status.state =
        status.unsavedChanges > 0 ? SyncStatus::State::notSaved : SyncStatus::State::notLoaded;
    status.reason = *readFailure;
    return status;
  }
  if (status.unsavedChanges == 0 && !uploadRunning) return status;
  if (lastFailure && status.unsavedChanges > 0) {
    status.state = SyncStatus::State::notSaved;
    status.reason = lastFailure->reason;
  } else {
    status.state = SyncStatus::State::saving;
  }
  return status;
}

}  // namespace gradeloom
