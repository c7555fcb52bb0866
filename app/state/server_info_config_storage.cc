// The grading configuration in the course's Files area: reading the server's copy, and the
// three-step upload that sends it with this copy's pending changes applied.
#include <glib.h>

#include "app/platform/errors.h"
#include "app/platform/uri.h"
#include "app/state/config_replies.h"
#include "app/state/server_info.h"

namespace gradeloom {

namespace {

CourseInfo& requireCourse(ServerInfoNotifier& state, const CourseId& courseId) {
  CourseInfo* info = state.courseInfo(courseId);
  if (!info) throw UnknownCourse(courseId);
  return *info;
}

void requireSuccess(const HttpResponse& response) {
  if (response.status < 200 || response.status > 299)
    throw RequestRefused(response.uri, response.status, response.throttled());
}

// A colleague's upload replaces the file under a new id; a read that meets the old one
// searches again, a few times.
constexpr int kReadAttempts = 3;

// The id of the file an upload created, from a reply that is its record; nothing otherwise.
std::optional<FileId> createdFileId(const std::string& body) {
  try {
    Json record = parseJson(body);
    const Json& id = record.is_object() ? member(record, "id") : record;
    if (id.is_number_integer()) return FileId(textForm(id));
  } catch (const std::exception&) {
    // Not a record: the read-back searches instead.
  }
  return std::nullopt;
}

}  // namespace

Task<ConfigFile> ServerInfoNotifier::getConfigFile(CourseId courseId) {
  co_return co_await readConfig(std::move(courseId), true);
}

Task<ConfigFile> ServerInfoNotifier::readConfig(CourseId courseId, bool notify) {
  const Running running(*this);
  requireCourse(*this, courseId);
  CourseSync::ReadTicket ticket = syncOf(courseId).startRead();
  std::optional<ConfigFile> server;
  std::exception_ptr failure;
  try {
    std::optional<FileId> search;
    server = co_await readServerCopy(courseId, std::move(search));
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    noteReadFailure(courseId, failure, notify);
    std::rethrow_exception(failure);
  }
  adoptServerCopy(courseId, std::move(*server), ticket, notify);
  co_return requireCourse(*this, courseId).configFile;
}

Task<ConfigFile> ServerInfoNotifier::readServerCopy(CourseId courseId,
                                                    std::optional<FileId> knownFileId) {
  const Running running(*this);
  std::string path = coursePath(courseId, "/files");
  for (int attempt = 1;; ++attempt) {
    ConfigFileSearch search;
    if (attempt == 1 && knownFileId) {
      // The file an upload just created: the listing may not show it yet.
      search.found = true;
      search.id = knownFileId;
      search.folderId = syncOf(courseId).serverCopyFolderId;
    } else {
      // Arguments are built before the co_await: GCC 12 miscompiles braced literals inside it.
      QueryParams query{{"content_types", {"application/json"}}, {"search_term", {"gradeloom"}}};
      PagedList listing = co_await canvas_->getPaginated(path, std::move(query));
      search = findConfigFile(listing.items);
      // Only a complete listing proves that the course has no configuration yet.
      if (!search.found && !listing.complete()) listing.throwRefused(path);
      syncOf(courseId).serverFileMissing = !search.found;
      if (!search.id) co_return ConfigFile{};
    }

    HttpResponse recordReply = co_await canvas_->get("/api/v1/files/" + *search.id);
    if (recordReply.status == 404 && attempt < kReadAttempts) continue;
    requireSuccess(recordReply);
    ConfigFileRecord record = readConfigFileRecord(recordReply.body);
    // Refused before it is downloaded, rather than read whole and then refused.
    if (record.size && *record.size > static_cast<std::int64_t>(ConfigFile::kMaxBytes))
      throw FormatError("The configuration file is larger than " +
                        std::to_string(ConfigFile::kMaxBytes >> 20) + " MB");

    CourseInfo& info = requireCourse(*this, courseId);
    CourseSync& sync = syncOf(courseId);
    // Our copy of this very file is newer than the server says: keep it. Another file (every
    // upload makes a new one) is always read, whatever its time says.
    if (info.updatedAt && *info.updatedAt > record.updatedAt && sync.serverCopy &&
        sync.serverCopyFileId == search.id)
      co_return *sync.serverCopy;
    info.updatedAt = record.updatedAt;

    HttpResponse download = co_await canvas_->getUri(record.url, ConfigFile::kMaxBytes);
    if (download.status == 404 && attempt < kReadAttempts) continue;
    requireSuccess(download);
    ConfigFile copy = ConfigFile::fromText(download.body);
    sync.serverCopyFileId = search.id;
    sync.serverFileMissing = false;
    if (search.folderId) sync.serverCopyFolderId = search.folderId;
    co_return copy;
  }
}

namespace {

// Counts an upload as pending for as long as it runs, however it ends.
class UploadPending {
 public:
  explicit UploadPending(int& count) : count_(count) { ++count_; }
  ~UploadPending() { --count_; }
  UploadPending(const UploadPending&) = delete;
  UploadPending& operator=(const UploadPending&) = delete;

 private:
  int& count_;
};

// Waits until no other upload of the course runs; the turn passes on when the holder ends.
template <typename Uploads>
class UploadTurn {
 public:
  explicit UploadTurn(Uploads& uploads) : uploads_(uploads) {}
  ~UploadTurn() {
    if (uploads_.waiting.empty()) {
      uploads_.busy = false;
      return;
    }
    // The next upload resumes from the main loop, not from inside this one's unwinding.
    std::coroutine_handle<> next = uploads_.waiting.front();
    uploads_.waiting.pop_front();
    g_idle_add(
        [](gpointer address) -> gboolean {
          std::coroutine_handle<>::from_address(address).resume();
          return G_SOURCE_REMOVE;
        },
        next.address());
  }
  UploadTurn(const UploadTurn&) = delete;
  UploadTurn& operator=(const UploadTurn&) = delete;

  bool await_ready() {
    if (uploads_.busy) return false;
    uploads_.busy = true;
    return true;
  }
  void await_suspend(std::coroutine_handle<> waiting) { uploads_.waiting.push_back(waiting); }
  void await_resume() const noexcept {}

 private:
  Uploads& uploads_;
};

}  // namespace

Task<void> ServerInfoNotifier::setConfigFile(CourseId courseId) {
  const Running running(*this);
  if (!courseInfo(courseId)) co_return;
  auto& uploads = uploads_[courseId];
  UploadPending pending(uploads.pending);
  UploadTurn turn(uploads);
  co_await turn;
  syncOf(courseId).lastCarried.clear();
  syncOf(courseId).uploadedFileId.reset();

  std::vector<FormField> request{{"name", ConfigFile::kFileName},
                                 {"content_type", "application/json"},
                                 {"on_duplicate", "overwrite"}};
  // Into the folder of the file that is read, so that the overwrite replaces that very file.
  if (const auto& folder = syncOf(courseId).serverCopyFolderId)
    request.push_back({"parent_folder_id", *folder});
  HttpResponse step1 = co_await canvas_->postMultipart(
      std::move(request), canvas_->buildUri(coursePath(courseId, "/files")));
  requireSuccess(step1);
  UploadTicket ticket = readUploadTicket(step1.body);

  // The server's current copy, read as late as possible before sending, so that what other
  // copies uploaded meanwhile is sent back with our changes rather than overwritten.
  CourseSync& sync = syncOf(courseId);
  if (mergeChanges) {
    CourseSync::ReadTicket read = sync.startRead();
    std::optional<FileId> search;
    ConfigFile server = co_await readServerCopy(courseId, std::move(search));
    adoptServerCopy(courseId, std::move(server), read);
  }
  std::vector<std::uint64_t> carried = sync.pending.unsentSerials();
  // Everything pending is on the server already.
  if (carried.empty()) co_return;

  CourseInfo& info = requireCourse(*this, courseId);
  std::string text = compactJson(info.configFile.toJson());
  std::vector<FilePart> files{
      FilePart{"file", ConfigFile::kFileName, "application/json; charset=utf-8", std::move(text)}};
  HttpResponse step2 =
      co_await canvas_->postMultipart(std::move(ticket.fields), ticket.uploadUrl, std::move(files));
  if (step2.status >= 400) throw RequestRefused(ticket.uploadUrl, step2.status, step2.throttled());

  std::string location = step2.header("location");
  if (location.empty()) throw HttpError(ticket.uploadUrl, "The upload reply has no \"location\"");
  // Step three: either the new file's record on the Canvas host (which wants the token) or a
  // confirmation address elsewhere; the token goes only to the configured host.
  HttpResponse step3 = co_await canvas_->getUri(requireUri(location, "\"location\""));
  requireSuccess(step3);
  sync.uploadedFileId = createdFileId(step2.status == 201 ? step2.body : step3.body);
  if (!sync.uploadedFileId) sync.uploadedFileId = createdFileId(step3.body);
  sync.pending.markSent(carried);
  sync.lastCarried = std::move(carried);
  ++sync.uploadsCompleted;
}

bool ServerInfoNotifier::uploading() const {
  for (const auto& [course, uploads] : uploads_)
    if (uploads.pending > 0) return true;
  for (const auto& [course, sync] : syncs_)
    if (sync.uploadRunning) return true;
  return false;
}

}  // namespace gradeloom
