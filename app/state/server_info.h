// The one application-state object: connection settings, the saved course list and favourites,
// one aggregate per course and each course's grading arrangement with its sync. It owns the
// Canvas client through which all of that is read and written. Screens read it at every rebuild
// and rebuild whenever it notifies.
#pragma once

#include <sigc++/sigc++.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/platform/errors.h"
#include "app/platform/json.h"
#include "app/platform/lifetime.h"
#include "app/platform/ordered_map.h"
#include "app/platform/scheduler.h"
#include "app/platform/task.h"
#include "app/state/account/preferences.h"
#include "app/state/canvas_api/canvas_client.h"
#include "app/state/canvas_api/course.h"
#include "app/state/canvas_api/user.h"
#include "app/state/course/course_cache.h"
#include "app/state/course/course_info.h"
#include "app/state/course/grading_activity.h"
#include "app/state/course/waiting_parts.h"
#include "app/state/plans/queue_nudges.h"
#include "app/state/sync/config_replies.h"
#include "app/state/sync/config_sync.h"
#include "app/state/sync/course_syncer.h"

namespace gradeloom {

// What a screen that waits for a course to load may give the load: a cancellable that
// abandons it (the load then fails with Cancelled; what was filed stays), and a slot told what
// is being fetched, in words ("Students and staff, page 3 of 7").
struct LoadWatch {
  GCancellable* cancellable = nullptr;
  std::function<void(const std::string& what)> progress;
};

// How a course load ended: everything was loaded, or all but the grading arrangement (the
// course page then opens, and its periodic fetch tries the arrangement again).
struct CourseLoad {
  std::optional<std::string> configProblem;
};

// The course list's order: descending by id as text, UTF-16 code unit by code unit.
bool courseOrder(const Course& a, const Course& b);

class ServerInfoNotifier {
 public:
  static constexpr const char* kServerKey = "Canvas_Server";
  static constexpr const char* kTokenKey = "Canvas_Token";
  // The id of the user Canvas named for the stored token: whose files this computer reads.
  static constexpr const char* kUserKey = "Canvas_User";
  static constexpr const char* kPreferencesFile = "preferences.json";
  // Whether and after how many days a desktop notification tells of one's own waiting work.
  static constexpr const char* kNudgeKey = "queue_nudges";

  // Creates the client and starts loading the stored settings (readPrefs) without waiting.
  ServerInfoNotifier();
  ~ServerInfoNotifier();
  // Ends the object's life once its requests in flight have ended (at once when none runs),
  // so that their last steps still find it; it starts no new retries meanwhile. This is how
  // the application lets go of its state object.
  static void retire(std::unique_ptr<ServerInfoNotifier> state);
  // Whether an operation that talks to the server is under way.
  bool busy() const { return running_ > 0; }
  // Grows each time the data of the account signed in so far is let go (Sign Out, another
  // account): what was started or offered before is not applied after.
  std::uint64_t accountEpoch() const { return accountEpoch_; }
  ServerInfoNotifier(const ServerInfoNotifier&) = delete;
  ServerInfoNotifier& operator=(const ServerInfoNotifier&) = delete;

  // Change notification. Screens connect a slot; the connection ends with a trackable screen.
  sigc::connection addListener(const sigc::slot<void()>& listener) {
    return changed_.connect(listener);
  }
  void notifyListeners() { changed_.emit(); }

  // Connection settings.
  std::optional<std::string> hostname;
  std::optional<std::string> token;
  HttpClient& client() { return canvas_->http(); }
  Task<void> readPrefs();
  // Sets both fields at once, before its first wait; then stores the given values, saves the
  // preferences file and notifies. An absent value clears the field but not the store.
  Task<void> setPrefs(std::optional<std::string> host, std::optional<std::string> apiToken);

  // The notification of long-waiting work: read with the settings, stored and notified when set.
  NudgeSettings nudges;
  Task<void> setNudges(NudgeSettings settings);
  // Each course's last such notification, kept in the account's folder so that a restart does
  // not tell the same again within the day.
  static constexpr const char* kNudgesFile = "nudges.json";
  const std::map<CourseId, NudgeRecord>& nudgeRecords() const { return nudgeRecords_; }
  void recordNudge(const CourseId& courseId, NudgeRecord record);

  // Forgets the host name and the token, here and in their stores; with `forgetCourses`, the
  // saved course list and favourites too. Pending changes are not sent any more.
  Task<void> signOut(bool forgetCourses);
  // Whether Canvas at `host` accepts `apiToken` (its user record answers), without using or
  // changing the held settings.
  Task<bool> credentialsAccepted(std::string host, std::string apiToken);
  // The user whom Canvas at `host` signs in with `apiToken` (nothing when refused), without
  // using or changing the held settings.
  Task<std::optional<User>> userAt(std::string host, std::string apiToken);
  // The user whose files this computer reads (the one Canvas named for the held settings),
  // when known.
  std::optional<UserId> accountUserId() const { return accountUser_; }
  // Removes what this computer keeps for the signed-in account (kept courses, unsent changes,
  // the course list and favourites), as when another account signs in.
  Task<void> forgetAccount();
  // Whether Canvas accepts the held settings: the signed-in user's record answers (and is
  // kept as `currentUser`). Fails with NoCredentials while either is absent.
  Task<bool> checkCredentials();
  // Told whenever Canvas answers a request made with the held token with 401: the token has
  // expired or was revoked.
  sigc::connection onTokenRefused(const sigc::slot<void()>& slot) {
    return canvas_->onTokenRefused(slot);
  }

  // The Canvas client's requests (canvas_client.h), counted as this object's work. Each fails
  // with NoCredentials while the host name or token is absent.
  HeaderMap headers() const { return canvas_->headers(); }
  Task<HttpResponse> get(std::string path);
  Task<HttpResponse> getUri(std::string uri, std::size_t maxBodyBytes = 0);
  Task<PagedList> getPaginated(std::string path, QueryParams queryParams = {},
                               ListingWatch watch = {});
  Task<HttpResponse> postMultipart(std::vector<FormField> fields, std::string uri,
                                   std::vector<FilePart> files = {});

  // Course loading.
  std::optional<User> currentUser;
  Task<std::vector<Course>> getCourses();
  // Canvas's count of what waits for the signed-in user in each listed course, in one request
  // (the list itself stays as it is); a failure leaves the counts as they were.
  Task<void> refreshWorkCounts();
  // The signed-in user if not known, the enrollments, groups, each group's members, the
  // assignment groups and the configuration, one after another; then notifies. A failed
  // configuration fetch does not fail the load: it is reported in the result.
  Task<CourseLoad> populateCourse(CourseId courseId, LoadWatch watch = {});
  // Asks Canvas who the held token belongs to; keeps the user as `currentUser`, and from then on
  // this computer's files are that account's.
  Task<HttpResponse> getSelf();
  // The course's whole listing of waiting (submitted, ungraded) work, filed under its graders.
  Task<void> getUngraded(CourseId courseId);
  // The waiting work again, asking Canvas only for what was submitted or graded since the last
  // listing (two short listings), and for the whole listing when none was complete in the last
  // half hour (what those two cannot show: a grade removed, a submission deleted, a student
  // who left). Asked while a listing of the course is under way, it runs once that one has
  // ended (what that one saw may be older than a grade made meanwhile); several asked then run
  // as one.
  Task<void> refreshUngraded(CourseId courseId);
  // The course's gradings of the last 14 days from its grade-change log: the first read asks
  // for the 14 days, later ones only for what is newer than the last (one request when nothing
  // is); where the log is refused or empty, the submissions graded in that time (each only by
  // its last grading: a lower bound). Then notifies.
  // One read at a time per course: asked while one runs, it leaves the course to that one,
  // whose end notifies.
  Task<void> refreshGradingActivity(CourseId courseId);
  // The same for a page that shows the pace beside what it does not depend on: a failure is
  // said on the console and kept with the activity (its `failure`), which stays as it was.
  Task<void> refreshGradingActivityOrSay(CourseId courseId);
  const GradingActivity* gradingActivity(const CourseId& courseId) const;
  static constexpr std::int64_t kWholeListingEveryUs = 30LL * 60 * 1000000;
  // Canvas's counts of what waits, read with the course's assignments, stand in for a whole
  // listing this soon after (the course's load).
  static constexpr std::int64_t kAssignmentsFreshForUs = 60LL * 1000000;
  // Parts of a course's whole listing of waiting work listed side by side.
  static constexpr std::size_t kWaitingPartsInFlight = 4;
  // How far before the last listing a refresh looks back: what Canvas was still saving while
  // it listed is listed again rather than missed.
  static constexpr std::int64_t kRefreshOverlapUs = 120LL * 1000000;

  // Each course's last load, kept on this computer after every load and refresh of its waiting
  // work, so that it opens at once and without a network. Returns when what the course holds
  // was loaded from Canvas: in this run, or else by an earlier run whose copy it now shows (with
  // the pending changes applied); nothing when neither is known, and the course must be loaded
  // before it is shown.
  Task<std::optional<DateTime>> openCachedCourse(CourseId courseId);
  // When the course's contents were last loaded from Canvas, in this run or an earlier one.
  std::optional<DateTime> loadedAt(const CourseId& courseId) const;

  // Saved course list and favourites.
  std::optional<Preferences> prefs;
  OrderedMap<CourseId, CourseInfo> courseInfos;
  const std::vector<Course>& courses() const;
  bool isFavorite(const CourseId& courseId) const;
  void setFavorite(const CourseId& courseId);
  void clearFavorite(const CourseId& courseId);
  Task<void> saveCourseData();
  CourseInfo* courseInfo(const CourseId& courseId) { return courseInfos.find(courseId); }

  // Grading configuration on the server. Every change is kept as pending until a copy read
  // from the server shows it; the configuration in memory is the last copy read with the
  // pending changes applied, so no download ever drops a change. Each upload reads the
  // server's current copy right before sending and sends it with the pending changes applied.
  // Uploads of one course run one after another; a failed one is tried again with a growing
  // delay, and at every later download. A read that changes what is shown notifies (after
  // filing the waiting submissions again); one that changes nothing does not.
  Task<ConfigFile> getConfigFile(CourseId courseId);
  // One upload of the course's file: its upload loop calls it, one upload at a time, so that an
  // older text never lands after a newer one.
  Task<void> setConfigFile(CourseId courseId);
  void setGrading(const AssignmentId& assignmentId, const CourseId& courseId,
                  AssignmentGrading entry);
  void setStudentGrading(const CourseId& courseId, StudentGrading entry, const UserId& studentId);
  void setGroupGrading(const CourseId& courseId, GroupGrading entry, const GroupId& groupId);

  // Many changes at once (a division of the work): recorded together, sent in one upload, one
  // notification. Returns what an undo needs: each key with the entry it had and the one given.
  using BatchChange = gradeloom::BatchChange;
  std::vector<BatchChange> applyBatch(const CourseId& courseId,
                                      const std::vector<ConfigEntry>& changes);
  // Puts back what a batch replaced, for every key that still has the batch's entry (not those
  // a colleague or the user changed since), in one upload. Returns how many were put back.
  std::size_t undoBatch(const CourseId& courseId, const std::vector<BatchChange>& batch);

  // Whether the configuration of this course has changes not yet uploaded, and how its upload
  // is going; changes are notified like any other.
  SyncStatus syncStatus(const CourseId& courseId) const;
  // Uploads the last copy read before the shared file disappeared, with this copy's pending
  // changes applied.
  void restoreDeletedFile(const CourseId& courseId);
  // What was said of each change that yielded, was replaced or was mended since the user last
  // dismissed them, oldest first.
  const std::vector<SyncNotice>& notices(const CourseId& courseId) const;
  // Forgets the changes that yielded to colleagues' (the user has read about them).
  void dismissYielded(const CourseId& courseId);
  // Whether any course has changes that no upload has carried yet, and how many.
  bool hasUnsavedChanges() const;
  std::size_t unsavedChangeCount() const;
  // Whether an upload of any course's configuration is under way.
  bool uploading() const;
  // Whether every course's changes not saved yet are kept on this computer (a write can fail:
  // it is tried again every kKeepRetryMs, and the course's status says so meanwhile).
  bool keepsPendingChanges() const;
  static constexpr unsigned kKeepRetryMs = 10000;
  // Off: behave as a plain whole-file writer (a download replaces memory, an upload sends
  // memory as it is). Only for measuring what merging saves; never off in the program.
  bool mergeChanges = true;
  // The timers of the retries (the main loop's unless a test gives its own, which must
  // outlive this object).
  void setScheduler(Scheduler& scheduler) { scheduler_ = &scheduler; }
  // How long after a miss the shared file is looked for again before it counts as deleted,
  // and how often a course with pending or watched changes reads it in the background.
  static constexpr unsigned kRecheckMs = CourseSyncer::kRecheckMs;
  static constexpr unsigned kWatchPeriodMs = CourseSyncer::kWatchPeriodMs;

 private:
  Task<std::string> _localPath();
  Task<std::string> _localFile();
  Task<void> loadCourseData();
  // The folder of the signed-in account's files in `base` (created when missing): kept courses,
  // pending changes and the course list. While Canvas has not named the user of the stored
  // token yet (the settings of an earlier version), `base` itself; the files move into the
  // account's folder once it has.
  std::string accountPathIn(const std::string& base) const;
  // Canvas named `userId` for the held host's token: the account whose files are used from now
  // on. From no known account, the files used so far move into its folder; from another
  // account's, this one's course list and pending changes are read.
  Task<void> enterAccount(UserId userId);
  Task<void> readAccountFiles();
  // Lets go of everything held in memory for the account signed in so far: the courses' contents
  // (the course list stays), their syncs with what they offer (a restore, notices, timers), the
  // listings' marks and the kept copies' marks; what is under way for it is dropped on arrival.
  void leaveAccountData();
  std::map<CourseId, NudgeRecord> nudgeRecords_;
  Task<void> loadNudgeRecords();
  Task<void> saveNudgeRecords();
  std::uint64_t accountEpoch_ = 0;
  // The syncs of accounts left behind, kept while their operations may still run.
  std::vector<std::unique_ptr<CourseSyncer>> formerSyncers_;
  // Asks Canvas who the token belongs to; a failure leaves it for the next request to tell.
  Task<void> identifyAccount();
  // The account's folder name (account_folder.h); empty while no account is known.
  std::string accountDir_;
  std::optional<UserId> accountUser_;
  // The steps of a course load (populateCourse), each storing its result.
  // Nine membership listings beside the enrollments (one page after another) keep within the
  // ten connections a host; a 500-group course then loads in about as long as its enrollments.
  static constexpr std::size_t kMembershipsInFlight = 9;
  // Pages of the course's users asked at once: the roster of a big course in a quarter of the
  // time of the enrollment listing's one-after-another pages.
  static constexpr std::size_t kRosterPagesInFlight = 4;
  // `out`: where the listing goes; none when the watch takes its pages as they arrive.
  Task<void> listInto(std::string path, QueryParams query, ListingWatch watch, PagedList* out);
  // What the steps of one load found (server_info_course_loading.cc).
  struct CourseLoadSteps;
  Task<void> listGroupsAndMembers(CourseId courseId, LoadWatch watch, CourseLoadSteps* steps);
  // The course's students and staff as enrollment records, into the steps' enrollments.
  Task<void> listRoster(CourseId courseId, LoadWatch watch, CourseLoadSteps* steps);
  // Files what the steps found into the course and into `found` (the roster kept).
  void fileLoad(const CourseId& courseId, CourseLoadSteps& steps, RosterKeys& found);
  // The sections the load found, with `members` (by section id) as their members.
  void fileSections(const CourseId& courseId, CourseLoadSteps& steps,
                    std::map<SectionId, std::vector<UserId>>& members, RosterKeys& found);
  Task<void> fetchConfigForLoad(CourseId courseId, CourseLoad* load);
  Task<void> fetchSelfIfUnknown();
  // Reads the log's new events into `activity`; false when it is refused, or has nothing where
  // nothing was read from it yet.
  Task<bool> readGradeChangeLog(CourseId courseId, GradingActivity* activity, DateTime now);
  Task<void> readGradedSince(CourseId courseId, GradingActivity* activity, DateTime now);
  // The courses whose gradings are being read.
  std::set<CourseId> activityReads_;
  void addCourseInfos(const std::vector<Course>& list);

  // Each course's sync of its shared file (made when first needed, kept while this object
  // lives: its operations may still run).
  CourseSyncer& syncerOf(const CourseId& courseId);
  CourseSync& syncOf(const CourseId& courseId) { return syncerOf(courseId).sync(); }
  // Keeps the course's unconfirmed changes on this computer (when they differ from what was
  // kept), and at the start takes back what an earlier run kept and sends it.
  void keepPending(const CourseId& courseId);
  Task<void> writePending(CourseId courseId);
  // This copy of the program, among others that run for the same account and share its pending
  // files.
  const std::string writer_ = newWriterName();
  static std::string newWriterName();
  Task<void> restorePending();
  // This computer's copy of each course's last load (course_cache.h): when that load was, and
  // which entries it found (a student who left is not kept; nothing for a course read from its
  // copy: all it has).
  struct CachedCourse {
    DateTime loadedAt;
    std::optional<RosterKeys> roster;
  };
  std::map<CourseId, CachedCourse> cached_;
  void cacheCourse(const CourseId& courseId);
  Task<std::string> cachedCoursePath(CourseId courseId);
  Task<void> writeCachedCourse(CourseId courseId, std::string text);
  // Removes the pending changes and the kept course of every course from this computer, and
  // makes writes still under way remove what they write.
  Task<void> forgetAccountFiles();
  // Writes a file of the signed-in account's; when the account was signed out meanwhile
  // (`account` is no longer current), nothing is left of it.
  Task<void> writeAccountFile(std::string path, std::string text, std::uint64_t account);
  std::uint64_t accountGeneration_ = 0;
  // Whether the pending changes of the last run have been read (nothing is written before).
  bool pendingRestored_ = false;

  // Held by every operation that talks to the server, from its start to its end.
  class Running {
   public:
    explicit Running(ServerInfoNotifier& state) : state_(state) { ++state_.running_; }
    ~Running();
    Running(const Running&) = delete;
    Running& operator=(const Running&) = delete;

   private:
    ServerInfoNotifier& state_;
  };
  int running_ = 0;
  bool retired_ = false;

  sigc::signal<void()> changed_;
  std::unique_ptr<CanvasClient> canvas_;
  std::unique_ptr<Scheduler> ownScheduler_;
  Scheduler* scheduler_;
  std::map<CourseId, std::unique_ptr<CourseSyncer>> syncers_;
  // Each course's listings of waiting work.
  std::map<CourseId, WaitingListing> waitingListings_;
  Task<void> listUngraded(CourseId courseId, bool whole);
  Task<void> listUngradedOnce(CourseId courseId, bool whole);
  // One part followed to its end, its records and the time of its answer filled in.
  Task<void> listWaitingPart(std::string path, WaitingPart* part);
  // Lists again, each whole, the assignments whose waiting students Canvas counts more of than
  // `found` holds (what no filter of the course-wide listing returns: a grade removed), and puts
  // what they hold in `found` in place of what it held of them.
  Task<void> listWhatCanvasCountsMore(CourseId courseId,
                                      std::vector<std::vector<Submission>>& found);
  // Ends the settings read (and what else checks it) quietly when this object goes first.
  Lifetime lifetime_;
};

}  // namespace gradeloom
