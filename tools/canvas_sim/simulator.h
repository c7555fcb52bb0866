// A Canvas server on loopback for tests and the demo: HTTPS with a certificate made at start,
// the endpoints Gradeloom calls with replies shaped like Canvas's, Link-header pagination,
// the Files area with the three-step upload (upload address on a second port), a record of
// every request, and fault injection. Runs on the caller's GLib main loop.
#pragma once

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace canvas_sim {

using Json = nlohmann::ordered_json;

struct FormPart {
  std::string name;
  std::string fileName;     // empty for a plain field
  std::string contentType;  // empty for a plain field
  std::string value;
};

struct RecordedRequest {
  std::string method;
  int port = 0;
  std::string path;
  std::string query;                           // as sent, without "?"
  std::map<std::string, std::string> headers;  // lower-case names
  std::vector<FormPart> form;                  // multipart requests only
  // Requests being answered when this one arrived, itself included.
  int inFlight = 1;

  std::string header(const std::string& lowerName) const;
  bool hasHeader(const std::string& lowerName) const { return headers.count(lowerName) != 0; }
};

struct Reply {
  int status = 200;
  std::string body;
  std::string contentType = "application/json; charset=utf-8";
  std::vector<std::pair<std::string, std::string>> headers;
};

// Changes the answer to matching requests: a status and body, a delay, or a dropped
// connection. Applies to `times` requests (negative: every one).
struct Fault {
  std::string method;  // empty: any method
  std::string pathPrefix;
  int status = 0;  // 0: answer normally (after any delay)
  std::string body;
  std::string contentType = "application/json; charset=utf-8";
  // Headers sent with the fault's status ("Retry-After").
  std::vector<std::pair<std::string, std::string>> headers;
  unsigned delayMs = 0;
  bool dropConnection = false;
  int times = -1;

  // Canvas's throttling answer: 403 (newer servers 429) "403 Forbidden (Rate Limit Exceeded)".
  static Fault throttle(std::string pathPrefix, int status = 403);
  // A refusal for missing rights: 401 "user not authorized to perform that action".
  static Fault unauthorized(std::string pathPrefix);
  static Fault drop(std::string pathPrefix);
  static Fault delay(std::string pathPrefix, unsigned ms);
};

using Route = std::function<Reply(const RecordedRequest&)>;

// Canvas's throttling: a leaky bucket of request cost per user. Each request adds 50 units
// while it runs (credited back when it ends) and its processing time in seconds when it ends;
// the bucket leaks 10 units a second; a request that would fill it past 700 is refused with
// 403 "Rate Limit Exceeded". Every reply tells "X-Request-Cost" and "X-Rate-Limit-Remaining".
struct RateLimit {
  double highWater = 700;
  double leakPerSecond = 10;
  double preflight = 50;
  // The bucket's level at the start, and the least a request costs (this server answers far
  // faster than Canvas works).
  double level = 0;
  double leastCost = 0;
};

class Simulator {
 public:
  // Starts both listeners on 127.0.0.1 with fresh ports.
  explicit Simulator(Json dataSet);
  ~Simulator();
  Simulator(const Simulator&) = delete;
  Simulator& operator=(const Simulator&) = delete;

  // "127.0.0.1:PORT": what to enter as the Canvas host name.
  std::string authority() const;
  std::string uploadAuthority() const;
  // The PEM file of the certificate (for SSL_CERT_FILE).
  std::string certificatePath() const;
  std::string token() const;
  // The token of a student of every course (data set "student_token").
  std::string studentToken() const { return data_.value("student_token", "sim-student-token"); }
  // Whether the file update (locking a file) is allowed to the staff token (a TA without the
  // right to manage files is refused).
  void setFileUpdatesAllowed(bool allowed) { fileUpdatesAllowed_ = allowed; }
  void setFileDeletesAllowed(bool allowed) { fileDeletesAllowed_ = allowed; }
  // Whether the course's group listing embeds each group's members when asked to
  // ("include[]=users"); a server that does not leaves them out.
  void setGroupsEmbedUsers(bool embed) { groupsEmbedUsers_ = embed; }
  // Whether the course's file of this name is locked by a blueprint course: an upload that would
  // overwrite it is saved under a new name instead ("name-1.json", "name-2.json", …).
  void setBlueprintLocked(const std::string& courseId, const std::string& fileName, bool locked) {
    if (locked)
      blueprintLocked_.insert(courseId + "/" + fileName);
    else
      blueprintLocked_.erase(courseId + "/" + fileName);
  }
  // Lets `token` sign in as another user (its /users/self answers `user`); it reads what the
  // data set's user reads.
  void addUser(const std::string& token, Json user) {
    data_["other_users"][token] = std::move(user);
  }

  // A grader marks the submission graded in the browser (now); it leaves the listing of
  // submitted work.
  // Grades the submission as `grader` would (nothing: a process, as an autograded quiz), and
  // records it in the course's grade-change log.
  void gradeSubmission(const std::string& courseId, long long submissionId,
                       std::optional<long long> grader = 2411);
  // The student submits (again, when a submission of that id exists: the last grade and any
  // excuse stay, the grade no longer matching): it is waiting from now.
  void submit(const std::string& courseId, Json submission);
  // A grader removes the grade: the state stays "graded", the score goes, no time moves.
  void removeGrade(const std::string& courseId, long long submissionId);
  // A grader excuses the student from the assignment.
  void excuse(const std::string& courseId, long long submissionId);
  // The student's enrollments in the course take the state ("inactive", "completed", "active").
  void setEnrollmentState(const std::string& courseId, long long userId, const std::string& state);
  // The assignment is graded anonymously from now: its submissions' grading pages go by
  // anonymous id.
  void anonymize(const std::string& courseId, long long assignmentId);
  // How many students' work on the assignment Canvas counts as needing a grade now.
  std::size_t needsGradingCount(const std::string& courseId, long long assignmentId);
  Json* submissionOf(const std::string& courseId, long long submissionId);

  Json& data() { return data_; }
  const std::vector<RecordedRequest>& requests() const { return requests_; }
  std::vector<RecordedRequest> requestsTo(const std::string& pathPrefix) const;
  void clearRequests() { requests_.clear(); }
  // How many requests have come in, however many are kept.
  std::size_t requestCount() const { return requestCount_; }
  // The bytes of every reply body sent so far.
  std::size_t bytesServed() const { return bytesServed_; }
  // At most this many requests are kept (the older half goes when full); tests keep all.
  void setRequestLimit(std::size_t limit) { requestLimit_ = std::max<std::size_t>(limit, 2); }

  void addFault(Fault fault) { faults_.push_back(std::move(fault)); }
  // Answers every request (that no fault delays) after `ms`, plus up to the jitter more, like
  // a real server at some distance. Jitter comes from a fixed seed.
  void setLatency(unsigned ms) { latencyMs_ = ms; }
  void setJitter(unsigned ms) { jitterMs_ = ms; }
  void clearFaults() { faults_.clear(); }
  // Turns the rate limit on (off: every reply says 700 left and nothing is refused).
  void setRateLimit(std::optional<RateLimit> limit);
  // How many requests were refused by the rate limit.
  std::size_t throttledCount() const { return throttledCount_; }
  // The server's clock, as its "Date" header tells it: this far ahead of the machine's (behind
  // when negative); nothing: replies carry no "Date".
  void setClockAheadSeconds(std::optional<long long> seconds) { clockAheadSeconds_ = seconds; }
  // Answers requests for exactly this method and path with `route` instead of the data set.
  void route(const std::string& method, const std::string& path, Route route);

  // How the upload step answers: 201 with "Location" (the confirmation address), a 303
  // redirect to the same address, 201 without "Location", or 201 with the new file's record
  // and a "Location" of /api/v1/files/:id on the Canvas host, which answers only with the
  // token (Canvas's current file store).
  enum class UploadReply { created, redirect, createdWithoutLocation, createdWithFileLocation };
  void setUploadReply(UploadReply reply) { uploadReply_ = reply; }

  // Which type an uploaded file is stored with. `hosted` (S3, the hosted file service): step
  // one's "content_type". `disk` (Canvas's own disk): step one's type only when Canvas's MIME
  // table knows it, which for JSON it does not, so the file part's Content-Type header as
  // sent, parameters and all ("unknown/unknown" for none or application/octet-stream).
  enum class FileStore { hosted, disk };
  void setFileStore(FileStore store) { fileStore_ = store; }
  // A new file is missing from the Files listings for this long, as when Canvas serves them
  // from a read replica; reading it by id finds it at once.
  void setListingLag(unsigned ms) { listingLagMs_ = ms; }

  static constexpr long long kDefaultFolder = 6611;
  // Stores a file in a folder of a course's Files area, replacing a file of the same name in
  // that folder (the new file gets a new id, as on Canvas); returns its id. With `replace`
  // off, a file of the same name stays beside it, as racing uploads can leave two.
  long long putFile(const std::string& courseId, const std::string& fileName,
                    const std::string& contents, const std::string& updatedAt,
                    long long folderId = kDefaultFolder, bool replace = true,
                    const std::string& contentType = "application/json");
  // Whether a listing made now shows the file (it is not within the listing lag).
  bool listed(long long fileId) const;
  // The contents of the course's newest file of that name (by "updated_at", then id), or ""
  // when none; with a folder, of the newest in that folder.
  std::string fileContents(const std::string& courseId, const std::string& fileName,
                           std::optional<long long> folderId = std::nullopt) const;
  // Deletes every file of that name from the course.
  void deleteFiles(const std::string& courseId, const std::string& fileName);
  // Deletes a folder with its files: an upload into it is answered 404, as Canvas does.
  void deleteFolder(long long folderId);
  // How many files of that name the course holds.
  std::size_t fileCount(const std::string& courseId, const std::string& fileName) const;
  // Whether an upload honours "parent_folder_id" (real Canvas does).
  void setHonourParentFolder(bool honour) { honourParentFolder_ = honour; }

  struct Impl;

 private:
  std::string fileUrl(long long id, const std::string& uuid) const;
  bool anonymous(const std::string& courseId, long long assignmentId) const;
  // The submission's "html_url": its grading page by anonymous id on an anonymously graded
  // assignment, its own page otherwise.
  void giveGradingPage(const std::string& courseId, Json& submission) const;

  std::unique_ptr<Impl> impl_;
  Json data_;
  std::vector<RecordedRequest> requests_;
  std::vector<Fault> faults_;
  std::map<std::string, Route> routes_;
  UploadReply uploadReply_ = UploadReply::created;
  FileStore fileStore_ = FileStore::hosted;
  unsigned listingLagMs_ = 0;
  // When each file was stored (monotonic microseconds), for the listing lag.
  std::map<long long, long long> storedAtUs_;
  std::vector<long long> deletedFolders_;
  bool honourParentFolder_ = true;
  bool fileUpdatesAllowed_ = true;
  bool fileDeletesAllowed_ = true;
  bool groupsEmbedUsers_ = true;
  std::set<std::string> blueprintLocked_;
  // Whether any submission left the submitted state, or any student's enrollment changed
  // (listings then filter by them).
  bool submissionsGraded_ = false;
  bool rosterChanged_ = false;
  std::size_t requestLimit_ = static_cast<std::size_t>(-1);
  std::optional<RateLimit> rateLimit_;
  std::int64_t leakedAtUs_ = 0;
  std::size_t throttledCount_ = 0;
  std::size_t requestCount_ = 0;
  int inFlight_ = 0;
  unsigned latencyMs_ = 0;
  unsigned jitterMs_ = 0;
  std::size_t bytesServed_ = 0;
  std::optional<long long> clockAheadSeconds_ = 0;
  friend struct Impl;
};

// Whether Canvas counts the submission record as needing a grade (its own rule; the
// enrollment's state is the caller's to check).
bool needsGrading(const Json& submission);

// A small course set in Canvas's shapes: course 118 with students, staff, groups,
// assignment groups, submissions and no configuration file yet.
Json sampleDataSet();

// A generated course for load tests and benchmarks, reproducible from the seed.
struct Sizes {
  int students = 800;
  int staff = 12;
  int groups = 40;
  int assignments = 30;
  int submissions = 3000;
  // A shared file that files every submission under a grader (all assignments per student,
  // every student claimed).
  bool claimed = false;
};
Json generatedDataSet(unsigned seed, Sizes sizes);

// The demo's course set, the same for the same seed and time: three courses that user 2411
// teaches and one it takes. "Introduction to Programming" (3301) has six staff, 612 students,
// 60 groups (three empty), 8 assignment groups of 5 and a few hundred ungraded submissions
// from minutes to three weeks old before `nowUnixSeconds`, and a shared file in which
// colleagues have claimed students, groups and assignments; the other two have no file yet.
// Names use letters beyond ASCII.
Json demoDataSet(unsigned seed, long long nowUnixSeconds);

}  // namespace canvas_sim
