// Construction, connection settings, the requests counted as this object's work, and
// notification.
#include "app/state/server_info.h"

#include <glib.h>
#include <glib/gstdio.h>

#include <cstdio>

#include "app/platform/platform_services.h"
#include "app/state/account/account_folder.h"

namespace gradeloom {

ServerInfoNotifier::ServerInfoNotifier()
    : canvas_(std::make_unique<CanvasClient>(hostname, token, scheduler_)),
      ownScheduler_(std::make_unique<MainLoopScheduler>()),
      scheduler_(ownScheduler_.get()) {
  spawn(readPrefs());
}

ServerInfoNotifier::~ServerInfoNotifier() = default;

namespace {

// Retired state objects whose requests are still under way.
std::vector<std::unique_ptr<ServerInfoNotifier>>& retiredStates() {
  static std::vector<std::unique_ptr<ServerInfoNotifier>> states;
  return states;
}

gboolean deleteIdleRetired(gpointer) {
  std::erase_if(retiredStates(), [](const auto& state) { return !state->busy(); });
  return G_SOURCE_REMOVE;
}

}  // namespace

void ServerInfoNotifier::retire(std::unique_ptr<ServerInfoNotifier> state) {
  if (!state || !state->busy()) return;
  state->retired_ = true;
  // The timers of whoever gave us theirs may end before our requests do.
  for (auto& [course, syncer] : state->syncers_) syncer->sync().stopTimers();
  state->scheduler_ = state->ownScheduler_.get();
  retiredStates().push_back(std::move(state));
}

ServerInfoNotifier::Running::~Running() {
  // Deleted from the main loop, after the coroutine that held this has finished.
  if (--state_.running_ == 0 && state_.retired_) g_idle_add(deleteIdleRetired, nullptr);
}

Task<bool> ServerInfoNotifier::credentialsAccepted(std::string host, std::string apiToken) {
  const Running running(*this);
  co_return co_await canvas_->credentialsAccepted(std::move(host), std::move(apiToken));
}

Task<std::optional<User>> ServerInfoNotifier::userAt(std::string host, std::string apiToken) {
  const Running running(*this);
  co_return co_await canvas_->userAt(std::move(host), std::move(apiToken));
}

Task<bool> ServerInfoNotifier::checkCredentials() {
  const Running running(*this);
  HttpResponse response = co_await getSelf();
  co_return response.status == 200;
}

Task<HttpResponse> ServerInfoNotifier::get(std::string path) {
  const Running running(*this);
  co_return co_await canvas_->get(std::move(path));
}

Task<HttpResponse> ServerInfoNotifier::getUri(std::string uri, std::size_t maxBodyBytes) {
  const Running running(*this);
  co_return co_await canvas_->getUri(std::move(uri), maxBodyBytes);
}

Task<PagedList> ServerInfoNotifier::getPaginated(std::string path, QueryParams queryParams,
                                                 ListingWatch watch) {
  const Running running(*this);
  co_return co_await canvas_->getPaginated(std::move(path), std::move(queryParams),
                                           std::move(watch));
}

Task<HttpResponse> ServerInfoNotifier::postMultipart(std::vector<FormField> fields, std::string uri,
                                                     std::vector<FilePart> files) {
  const Running running(*this);
  co_return co_await canvas_->postMultipart(std::move(fields), std::move(uri), std::move(files));
}

Task<void> ServerInfoNotifier::readPrefs() {
  // This starts in the constructor; the object may be gone after any wait.
  Lifetime::Token alive = lifetime_.token();
  auto stored = co_await secureStore().read(kTokenKey);
  if (!alive) co_return;
  auto host = co_await keyValueStore().getString(kServerKey);
  if (!alive) co_return;
  auto user = co_await keyValueStore().getString(kUserKey);
  if (!alive) co_return;
  auto nudgeText = co_await keyValueStore().getString(kNudgeKey);
  if (!alive) co_return;
  if (nudgeText) nudges = NudgeSettings::fromText(*nudgeText);
  if (stored) token = std::move(stored);
  if (host) hostname = std::move(host);
  if (hostname && user) {
    accountUser_ = UserId(*user);
    accountDir_ = accountFolderName(*hostname, *accountUser_);
  }
  co_await readAccountFiles();
  if (!alive) co_return;
  // Settings stored before Canvas named their user: their files move to the user's folder once
  // it has.
  if (hostname && token && !user) spawn(identifyAccount());
}

Task<void> ServerInfoNotifier::setNudges(NudgeSettings settings) {
  nudges = settings;
  notifyListeners();
  co_await keyValueStore().setString(kNudgeKey, settings.toText());
}

Task<void> ServerInfoNotifier::setPrefs(std::optional<std::string> host,
                                        std::optional<std::string> apiToken) {
  // Both fields change before the first wait: callers send requests right after calling.
  hostname = host;
  token = apiToken;
  Lifetime::Token alive = lifetime_.token();
  if (host) co_await keyValueStore().setString(kServerKey, *host);
  if (apiToken) co_await secureStore().write(kTokenKey, *apiToken);
  if (!alive) co_return;
  // The user whom Canvas named for these settings owns the files from now on. A token given
  // without its user may be another user's: the next start asks Canvas.
  if (host && currentUser)
    co_await enterAccount(currentUser->id);
  else if (apiToken)
    co_await keyValueStore().remove(kUserKey);
  if (!alive) co_return;
  co_await saveCourseData();
  if (!alive) co_return;
  notifyListeners();
}

Task<void> ServerInfoNotifier::signOut(bool forgetCourses) {
  hostname.reset();
  token.reset();
  currentUser.reset();
  Lifetime::Token alive = lifetime_.token();
  co_await secureStore().remove(kTokenKey);
  co_await keyValueStore().remove(kServerKey);
  co_await keyValueStore().remove(kUserKey);
  if (!alive) co_return;
  // What this computer keeps of the courses (student names, unsent changes) goes with the
  // account: a later sign-in, maybe to another server, starts afresh.
  if (forgetCourses) {
    co_await forgetAccount();
    co_return;
  }
  co_await forgetAccountFiles();
  if (!alive) co_return;
  // The course list stays, in the account's folder, for whoever signs in next; nothing else of
  // this account's.
  leaveAccountData();
  if (prefs) addCourseInfos(prefs->courses);
  accountDir_.clear();
  accountUser_.reset();
  notifyListeners();
}

void ServerInfoNotifier::leaveAccountData() {
  ++accountEpoch_;
  for (auto& [id, syncer] : syncers_) {
    syncer->sync().stopTimers();
    formerSyncers_.push_back(std::move(syncer));
  }
  syncers_.clear();
  // Listings under way hold their course's entry: it stays, with nothing of what they saw.
  for (auto& [id, listing] : waitingListings_) {
    const int running = listing.running;
    listing = WaitingListing{};
    listing.running = running;
  }
  cached_.clear();
  nudgeRecords_.clear();
  courseInfos = OrderedMap<CourseId, CourseInfo>{};
}

Task<void> ServerInfoNotifier::forgetAccount() {
  Lifetime::Token alive = lifetime_.token();
  currentUser.reset();
  co_await forgetAccountFiles();
  if (!alive) co_return;
  leaveAccountData();
  if (prefs) *prefs = Preferences{};
  try {
    const std::string list = co_await _localFile();
    g_unlink(list.c_str());
  } catch (const StorageError& e) {
    std::fprintf(stderr, "%s\n", e.what());
  }
  if (!alive) co_return;
  accountDir_.clear();
  accountUser_.reset();
  notifyListeners();
}

}  // namespace gradeloom
