// The grading configuration in the course's Files area: reading the server's copy, and the
// three-step upload that sends it with this copy's pending changes applied.
#include <glib.h>

#include <array>
#include <cstdio>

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

// A colleague's upload replaces the file under a new id; a read that meets the old one
// lists again, a few times.
constexpr int kReadAttempts = 3;

// The file an upload created, from a reply that is its record: its id, and whether it is
// locked (unpublished: students cannot open it); nothing when the reply is no record.
struct CreatedFile {
  FileId id;
  bool locked = false;
};
std::optional<CreatedFile> createdFile(const std::string& body) {
  try {
    Json record = parseJson(body);
    const Json& id = record.is_object() ? member(record, "id") : record;
    if (id.is_number_integer())
      return CreatedFile{FileId(textForm(id)),
                         record.is_object() && member(record, "locked") == true};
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
  syncOf(courseId).lastReadStartUs = scheduler_->nowUs();
  std::optional<ConfigFile> server;
  std::exception_ptr failure;
  try {
    std::optional<FileId> search;
    server = co_await readServerCopy(courseId, std::move(search));
  } catch (const FileNotFoundYet&) {
    // Looked for again when the recheck is due; until then nothing has changed.
    co_return requireCourse(*this, courseId).configFile;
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

Task<ConfigFileSearch> ServerInfoNotifier::searchConfigFile(CourseId courseId) {
  const Running running(*this);
  std::string path = coursePath(courseId, "/files");
  // Arguments are built before the co_await: GCC 12 miscompiles braced literals inside it.
  QueryParams typed{{"content_types", {"application/json"}}, {"search_term", {"gradeloom"}}};
  QueryParams byName{{"search_term", {"gradeloom"}}};
  const std::array<QueryParams*, 2> queries{&typed, &byName};
  for (QueryParams* query : queries) {
    PagedList listing = co_await canvas_->getPaginated(path, std::move(*query));
    ConfigFileSearch search = findConfigFile(listing.items);
    // Only a complete listing proves that the file is not there.
    if (!search.found && !listing.complete()) listing.throwRefused(path);
    if (search.found) co_return search;
  }
  co_return ConfigFileSearch{};
}

Task<std::optional<ConfigFile>> ServerInfoNotifier::readConfigFileAt(CourseId courseId,
                                                                     ConfigFileSearch file) {
  const Running running(*this);
  HttpResponse recordReply = co_await canvas_->get("/api/v1/files/" + *file.id);
  if (recordReply.status == 404) co_return std::nullopt;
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
      sync.serverCopyFileId == file.id)
    co_return *sync.serverCopy;
  info.updatedAt = record.updatedAt;

  HttpResponse download = co_await canvas_->getUri(record.url, ConfigFile::kMaxBytes);
  if (download.status == 404) co_return std::nullopt;
  requireSuccess(download);
  ConfigFile copy = ConfigFile::fromText(download.body);
  sync.serverCopyFileId = file.id;
  sync.serverFileMissing = false;
  // Uploads go into this file's folder, so that the overwrite replaces it.
  if (record.folderId)
    sync.serverCopyFolderId = record.folderId;
  else if (file.folderId)
    sync.serverCopyFolderId = file.folderId;
  co_return copy;
}

bool ServerInfoNotifier::missConfirmed(const CourseId& courseId) {
  CourseSync& sync = syncOf(courseId);
  if (sync.missCheck == CourseSync::MissCheck::due) return true;
  if (sync.missCheck == CourseSync::MissCheck::none) {
    sync.missCheck = CourseSync::MissCheck::waiting;
    sync.recheckTimer = scheduler_->once(kRecheckMs, [this, courseId] {
      syncOf(courseId).missCheck = CourseSync::MissCheck::due;
      if (!retired_) spawn(recheckConfig(courseId));
    });
  }
  return false;
}

Task<void> ServerInfoNotifier::recheckConfig(CourseId courseId) {
  const Running running(*this);
  try {
    co_await readConfig(std::move(courseId), true);
  } catch (const std::exception&) {
    // Said in the course's sync status.
  }
}

Task<ConfigFile> ServerInfoNotifier::readServerCopy(CourseId courseId,
                                                    std::optional<FileId> knownFileId) {
  const Running running(*this);
  // Ids that answered 404 in this read: a colleague's upload replaced the file under a new id
  // (racing the listing), or it was deleted. Each listing is read again from the start.
  std::vector<FileId> gone;
  bool listedAny = false;
  for (int listing = 0; listing < kReadAttempts;) {
    std::vector<ConfigFileSearch> candidates;
    if (knownFileId && gone.empty() && listing == 0) {
      // The file an upload just created: the listing may not show it yet.
      candidates.push_back({true, knownFileId, syncOf(courseId).serverCopyFolderId});
      knownFileId.reset();
    } else {
      ++listing;
      ConfigFileSearch search = co_await searchConfigFile(courseId);
      CourseSync& sync = syncOf(courseId);
      if (search.found) {
        listedAny = true;
        if (!search.id) co_return ConfigFile{};
        candidates.push_back(search);
      } else if (!sync.serverCopyFileId) {
        // Nothing was read before: the course has no file yet.
        sync.serverFileMissing = true;
        co_return ConfigFile{};
      }
      // The listing lags behind uploads: the file last read may be newer than what it shows.
      if (sync.serverCopyFileId && (!search.found || search.id != sync.serverCopyFileId))
        candidates.push_back({true, sync.serverCopyFileId, sync.serverCopyFolderId});
    }
    for (const ConfigFileSearch& candidate : candidates) {
      std::optional<ConfigFile> copy = co_await readConfigFileAt(courseId, candidate);
      if (copy) {
        CourseSync& sync = syncOf(courseId);
        sync.missCheck = CourseSync::MissCheck::none;
        sync.recheckTimer.disconnect();
        co_return std::move(*copy);
      }
      gone.push_back(*candidate.id);
    }
  }
  if (!missConfirmed(courseId)) throw FileNotFoundYet();
  CourseSync& sync = syncOf(courseId);
  sync.missCheck = CourseSync::MissCheck::none;
  // A listing that still names a file nobody can read is a failure, not a deletion.
  if (listedAny) throw RequestRefused("/api/v1/files/" + gone.back().text(), 404, false);
  sync.serverFileMissing = true;
  co_return ConfigFile{};
}

Task<void> ServerInfoNotifier::setConfigFile(CourseId courseId) {
  const Running running(*this);
  if (!courseInfo(courseId)) co_return;
  syncOf(courseId).lastCarried.clear();
  syncOf(courseId).uploadedFileId.reset();

  HttpResponse step1 = co_await startUpload(courseId);
  // The folder of the file last read was deleted: the course's default folder takes it.
  if (step1.status == 404 && syncOf(courseId).serverCopyFolderId) {
    syncOf(courseId).serverCopyFolderId.reset();
    step1 = co_await startUpload(courseId);
  }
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
      FilePart{"file", ConfigFile::kFileName, "application/json", std::move(text)}};
  HttpResponse step2 =
      co_await canvas_->postMultipart(std::move(ticket.fields), ticket.uploadUrl, std::move(files));
  if (step2.status >= 400) {
    RequestRefused refused(ticket.uploadUrl, step2.status, step2.throttled());
    refused.retryAfterSeconds = retryAfterSeconds(step2);
    throw refused;
  }

  std::string location = step2.header("location");
  if (location.empty()) throw HttpError(ticket.uploadUrl, "The upload reply has no \"location\"");
  // Step three: either the new file's record on the Canvas host (which wants the token) or a
  // confirmation address elsewhere; the token goes only to the configured host.
  HttpResponse step3 = co_await canvas_->getUri(requireUri(location, "\"location\""));
  requireSuccess(step3);
  std::optional<CreatedFile> created = createdFile(step2.status == 201 ? step2.body : step3.body);
  if (!created) created = createdFile(step3.body);
  sync.uploadedFileId.reset();
  if (created) sync.uploadedFileId = created->id;
  sync.pending.markSent(carried);
  sync.lastCarried = std::move(carried);
  ++sync.uploadsCompleted;
  // Canvas carries a lock over to the file that replaces a locked one: only a file that is not
  // locked yet (the first, or one whose lock was refused) needs it.
  if (created && !created->locked) co_await lockForStaff(courseId, created->id);
}

Task<void> ServerInfoNotifier::lockForStaff(CourseId courseId, FileId fileId) {
  const Running running(*this);
  std::vector<FormField> fields{{"locked", "true"}};
  int status = 0;
  try {
    HttpResponse reply =
        co_await canvas_->putForm("/api/v1/files/" + fileId.text(), std::move(fields));
    status = reply.status;
  } catch (const std::exception& e) {
    // Saved all the same; the next upload tries again.
    std::fprintf(stderr, "Locking the shared file of course %s: %s\n", courseId.text().c_str(),
                 e.what());
  }
  CourseSync& sync = syncOf(courseId);
  const bool wasVisible = sync.visibleToStudents;
  // A refusal (no right to change files) leaves the change saved; the page says what a
  // teacher can do until a later lock succeeds.
  if (status == 401 || status == 403)
    sync.visibleToStudents = true;
  else if (status >= 200 && status <= 299)
    sync.visibleToStudents = false;
  if (wasVisible != sync.visibleToStudents) notifyListeners();
}

Task<HttpResponse> ServerInfoNotifier::startUpload(CourseId courseId) {
  const Running running(*this);
  std::vector<FormField> request{{"name", ConfigFile::kFileName},
                                 {"content_type", "application/json"},
                                 {"on_duplicate", "overwrite"}};
  // Into the folder of the file that is read, so that the overwrite replaces that very file.
  if (const auto& folder = syncOf(courseId).serverCopyFolderId)
    request.push_back({"parent_folder_id", *folder});
  co_return co_await canvas_->postMultipart(std::move(request),
                                            canvas_->buildUri(coursePath(courseId, "/files")));
}

bool ServerInfoNotifier::uploading() const {
  for (const auto& [course, sync] : syncs_)
    if (sync.uploadRunning) return true;
  return false;
}

}  // namespace gradeloom
