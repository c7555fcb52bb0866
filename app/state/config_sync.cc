#include "app/state/config_sync.h"

#include <algorithm>

#include "app/platform/errors.h"
#include "app/platform/json.h"
#include "app/platform/task.h"

namespace gradeloom {

std::string SyncStatus::text() const {
  switch (state) {
    case State::saved:
      return "All changes saved";
    case State::saving:
      return "Saving…";
    case State::notSaved:
      return "Not saved: " + reason + "; trying again";
  }
  return {};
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
    std::rethrow_exception(error);
  } catch (const NoCredentials&) {
    return {"no Canvas host name or access token is set", false};
  } catch (const RequestRefused& e) {
    return e.throttled ? SyncFailure{kThrottled, true} : SyncFailure{refusal(e.status), false};
  } catch (const ListingRefused& e) {
    bool throttled = e.status == 429 || e.status == 403;
    return throttled ? SyncFailure{kThrottled, true} : SyncFailure{refusal(e.status), false};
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
