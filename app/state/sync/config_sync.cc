/*
 * Turns the state of a course's synchronisation into what the user reads and what the upload loop
 * acts on. A caught exception becomes a SyncFailure, whose reason ends up in the status and whose
 * flags decide whether and when the loop tries again. CourseSync::status() then takes a snapshot
 * of counts, notices and failures, and SyncStatus::text() words that snapshot without looking at
 * the live state. Notices are worded separately, when a change yields, and are stored as finished
 * text, so the status only counts them and repeats the last one.
 */
#include "app/state/sync/config_sync.h"

#include <algorithm>
#include <utility>

#include "app/platform/errors.h"
#include "app/platform/json.h"
#include "app/platform/task.h"
#include "app/platform/translation.h"
#include "app/state/canvas_api/canvas_errors.h"
#include "app/state/sync/config_file_store.h"

namespace gradeloom {

// Joins independent pieces with " · ". With one change yielded and two replaced during an upload,
// the result is "Saving…", then the yielded piece, then the replaced piece.
std::string SyncStatus::text() const {
  auto count = [](std::size_t n) { return counted(n, "%lu change", "%lu changes"); };
  std::string told;
  // Translators: the piece is "3 changes".
  if (yielded > 0) told = formatted(_("%s not saved: a colleague's came first"), {count(yielded)});
  if (replaced > 0) {
    std::string more = formatted(_("%s replaced by a colleague's later one"), {count(replaced)});
    told = told.empty() ? more : told + " · " + more;
  }
  // Carries its own leading separator, so the states below can append it unconditionally and get
  // nothing extra when there is nothing to tell.
  const std::string after = told.empty() ? "" : " · " + told;
  std::string text;
  switch (state) {
    case State::saved:
      text = told.empty() ? _("All changes saved") : told;
      break;
    case State::saving:
      text = _("Saving…") + after;
      break;
    case State::notSaved:
    case State::notLoaded:
      text = formatted(state == State::notSaved ? _("Not saved: %s; trying again")
                                                : _("Arrangement not loaded yet: %s; trying again"),
                       {reason}) +
             after;
      break;
  }
  if (!notKept.empty())
    text += " · " + formatted(_("Not kept on this computer: %s; trying again"), {notKept});
  // The constant is only marked for extraction where it is defined; the translation is looked up
  // here, each time the text is built.
  return visibleToStudents ? text + " · " + _(kVisibleToStudents) : text;
}

namespace {

// Looks among the graders before the students, and falls back to the bare id when the course is
// null, does not know the user or has no user record for the enrollment.
std::string userName(const CourseInfo* course, const UserId& userId) {
  const Enrollment* enrollment = course ? course->ta(userId) : nullptr;
  if (!enrollment && course) enrollment = course->student(userId);
  return enrollment && enrollment->user ? enrollment->user->name : userId.text();
}

// The key alone does not say what it identifies: the type of entry held in `ours` decides whether
// it is read as a student, group or assignment id.
std::string itemName(const CourseInfo* course, const YieldedChange& change) {
  if (std::holds_alternative<StudentGrading>(change.ours))
    return userName(course, UserId(change.key));
  if (std::holds_alternative<GroupGrading>(change.ours)) {
    const Group* group = course ? course->group(GroupId(change.key)) : nullptr;
    return group ? group->name : change.key;
  }
  const Assignment* assignment = course ? course->assignment(AssignmentId(change.key)) : nullptr;
  return assignment ? assignment->name : change.key;
}

}  // namespace

std::string yieldedMessage(const CourseInfo* course, const YieldedChange& change) {
  const std::string item = itemName(course, change);
  const bool assignment = std::holds_alternative<AssignmentGrading>(change.ours);
  // Translators: the "%s" of the messages below that follow "after you;", "first;" or
  // "replaced".
  const std::string yours = change.undoing                               ? _("what Undo put back")
                            : !assignment && takesSomething(change.ours) ? _("your claim")
                                                                         : _("your change");
  std::optional<UserId> grader;
  // `theirs` is empty when there is no entry on the other side; the grader then stays unset and
  // the wording speaks of a colleague without a name.
  if (change.theirs) grader = std::visit([](const auto& e) { return e.graderId; }, *change.theirs);
  // What an Undo puts back is no claim of the user's: say what it left.
  if (change.undoing && change.how == YieldedChange::How::cameFirst) {
    if (grader && !assignment)
      return formatted(_("Undo did not put back %s: it was given to %s since."),
                       {item, userName(course, *grader)});
    return formatted(_("Undo did not put back %s: a colleague changed it since."), {item});
  }
  // The first two cases return; cameFirst leaves the switch for the messages below it.
  switch (change.how) {
    case YieldedChange::How::repaired:
      return formatted(assignment ? _("A colleague's copy replaced %s of how %s is graded; it was "
                                      "sent again.")
                                  : _("A colleague's copy replaced %s of %s; it was sent again."),
                       {yours, item});
    case YieldedChange::How::replaced:
      if (grader && !assignment)
        return formatted(_("%s claimed %s after you; %s was replaced."),
                         {userName(course, *grader), item, yours});
      return formatted(_("A colleague changed %s after you; %s was replaced."), {item, yours});
    case YieldedChange::How::cameFirst:
      break;
  }
  if (grader)
    return formatted(_("%s claimed %s first; %s was not saved."),
                     {userName(course, *grader), item, yours});
  if (assignment)
    return formatted(_("A colleague changed how %s is graded first; %s was not saved."),
                     {item, yours});
  return formatted(_("A colleague changed %s first; %s was not saved."), {item, yours});
}

namespace {

std::string refusal(int status) {
  if (status == 401) return _("Canvas did not accept the access token (status 401)");
  if (status == 403) return _("Canvas refused access to the course's files (status 403)");
  if (status >= 500)
    return formatted(_("Canvas had a server error (status %s)"), {std::to_string(status)});
  return formatted(_("Canvas refused the request (status %s)"), {std::to_string(status)});
}

// The server's refusal of a request or a listing.
template <typename Refusal>
SyncFailure refusedBy(const Refusal& e) {
  // Throttling is checked before the status, so a rate limit sent as a 403 is not marked refused
  // and the loop still plans a retry. The wait is capped before it is turned into milliseconds,
  // which also keeps the product small: 3600 seconds gives 600000 ms.
  SyncFailure failure;
  if (e.throttled) {
    failure.reason = _("Canvas is limiting requests for now (rate limit)");
    failure.throttled = true;
  } else {
    failure.reason = refusal(e.status);
    failure.refused = e.status == 401 || e.status == 403;
  }
  // At most ten minutes, whatever the server asks.
  if (e.retryAfterSeconds) failure.retryAfterMs = std::min(*e.retryAfterSeconds, 600u) * 1000;
  return failure;
}

}  // namespace

// Rethrows the stored exception to recover its type. The first matching handler wins, so the
// general std::exception one must stay below the specific ones.
SyncFailure describeSyncFailure(std::exception_ptr error) {
  SyncFailure failure;
  try {
    std::rethrow_exception(std::move(error));
  } catch (const FileNotFoundYet& e) {
    failure.reason = e.what();
    // Makes status() go on showing "Saving…" instead of a failure.
    failure.transient = true;
  } catch (const NoCredentials&) {
    failure.reason = _("no Canvas host name or access token is set");
  } catch (const BlueprintLocked& e) {
    failure.reason =
        e.removed
            ? _("the course's shared file is locked by a blueprint course, so Canvas would not "
                "replace it; a teacher can unlock the file in the blueprint course, then Reload")
            : formatted(_("the course's shared file is locked by a blueprint course, so Canvas "
                          "saved the changes as %s, which nobody reads; a teacher can unlock the "
                          "file in the blueprint course (and remove %s), then Reload"),
                        {e.savedAs, e.savedAs});
    // Stops the upload loop from setting its retry timer, since repeating the upload cannot lift
    // the lock.
    failure.refused = true;
  } catch (const RequestRefused& e) {
    failure = refusedBy(e);
  } catch (const ListingRefused& e) {
    failure = refusedBy(e);
  } catch (const HttpError&) {
    failure.reason = _("Canvas could not be reached");
  } catch (const FormatError& e) {
    failure.reason =
        formatted(_("Canvas's reply could not be read (%s)"), {excerpt(e.what(), 120)});
  } catch (const std::exception& e) {
    failure.reason = excerpt(e.what(), 120);
  } catch (...) {
    failure.reason = describeError(std::current_exception());
  }
  return failure;
}

unsigned retryDelayMs(unsigned failures, bool throttled) {
  const unsigned first = throttled ? 30000 : 2000;
  const unsigned cap = throttled ? 120000 : 30000;
  unsigned delay = first;
  // The first failure skips the loop and waits 2000 ms; the fourth waits 16000, and the fifth
  // reaches 32000, which the cap cuts to 30000. Stopping at the cap also keeps a long run of
  // failures from overflowing the delay.
  for (unsigned i = 1; i < failures && delay < cap; ++i) delay *= 2;
  return std::min(delay, cap);
}

SyncStatus CourseSync::status() const {
  SyncStatus status;
  status.unsavedChanges = pending.unsentCount();
  for (const SyncNotice& notice : notices) {
    // Each comparison adds 0 or 1. Repaired changes enter neither sum, only the total of notices.
    status.yielded += notice.how == YieldedChange::How::cameFirst;
    status.replaced += notice.how == YieldedChange::How::replaced;
  }
  status.notices = notices.size();
  if (!notices.empty()) status.latestNotice = notices.back().text;
  status.fileDeletions = fileDeletions;
  status.visibleToStudents = visibleToStudents;
  status.restorable = deletedCopy.has_value();
  if (keepFailure && !pending.empty()) status.notKept = *keepFailure;
  // Until a first read succeeds, its failure takes precedence over any upload failure, hence the
  // early return.
  if (!everRead && readFailure) {
    // Changes made meanwhile (a kept course opened without a network) are what matters.
    status.state =
        status.unsavedChanges > 0 ? SyncStatus::State::notSaved : SyncStatus::State::notLoaded;
    status.reason = *readFailure;
    return status;
  }
  // An upload under way counts as saving even with nothing unsent, as during the read-back that
  // follows a sent file.
  if (status.unsavedChanges == 0 && !uploadRunning) return status;
  // The last failure outlives the wait and the next try, because the loop clears it only once an
  // upload has shown; the status therefore doesn't flicker to "Saving…" at every retry. With
  // nothing unsent, an old failure is ignored.
  if (lastFailure && !lastFailure->transient && status.unsavedChanges > 0) {
    status.state = SyncStatus::State::notSaved;
    status.reason = lastFailure->reason;
  } else {
    status.state = SyncStatus::State::saving;
  }
  return status;
}

}  // namespace gradeloom
