// The grading configuration in the course's Files area: download, three-step upload, and the
// setters that change one entry and upload.
#include <glib.h>

#include "app/platform/errors.h"
#include "app/platform/gobject_ptr.h"
#include "app/state/server_info.h"

namespace gradeloom {

namespace {

std::string requireUri(const std::string& text, const std::string& what) {
  GErrorSlot error;
  GUriPtr parsed(g_uri_parse(text.c_str(), G_URI_FLAGS_ENCODED, error.out()));
  if (!parsed) throw FormatError(what + " is not an address: " + error.message());
  return takeString(g_uri_to_string(parsed.get()));
}

CourseInfo& requireCourse(ServerInfoNotifier& state, const std::string& courseId) {
  CourseInfo* info = state.courseInfo(courseId);
  if (!info) throw UnknownCourse(courseId);
  return *info;
}

}  // namespace

Task<ConfigFile> ServerInfoNotifier::getConfigFile(std::string courseId) {
  requireCourse(*this, courseId);
  std::string path = coursePath(courseId, "/files");
  // Arguments are built before the co_await: GCC 12 miscompiles braced literals inside it.
  QueryParams query{{"content_types", {"application/json"}}, {"search_term", {"gradeloom"}}};
  PagedList listing = co_await getPaginated(path, std::move(query));

  const Json* record = nullptr;
  for (const Json& file : listing.items) {
    requireObject(file, "A file record");
    if (member(file, "filename") == ConfigFile::kFileName) {
      record = &file;
      break;
    }
  }
  // Only a complete listing proves that the course has no configuration yet.
  if (!record && !listing.complete()) throw ListingRefused(path, *listing.refusedStatus);
  const Json& id = record ? member(*record, "id") : member(Json::object(), "id");
  if (!id.is_null() && !id.is_number_integer())
    throw FormatError("The configuration's file id must be an integer");
  if (id.is_null()) {
    CourseInfo& info = requireCourse(*this, courseId);
    info.configFile = ConfigFile{};
    co_return info.configFile;
  }

  HttpResponse fileRecord = co_await get("/api/v1/files/" + textForm(id));
  Json body = parseJson(fileRecord.body);
  requireObject(body, "The file record");
  if (!body.contains("url") || !body.contains("updated_at")) throw FileNotFound(ConfigFile::kFileName);
  DateTime serverTime = requiredDateTime(body, "updated_at");

  CourseInfo& info = requireCourse(*this, courseId);
  if (info.updatedAt && *info.updatedAt > serverTime) co_return info.configFile;
  info.updatedAt = serverTime;

  std::string url = requireUri(requiredText(body, "url"), "The file's \"url\"");
  HttpResponse download = co_await getUri(url);
  ConfigFile fresh = ConfigFile::fromJson(parseJson(download.body));
  CourseInfo& current = requireCourse(*this, courseId);
  if (uploads_[courseId].pending == 0) current.configFile = std::move(fresh);
  co_return current.configFile;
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

Task<void> ServerInfoNotifier::setConfigFile(std::string courseId) {
  if (!courseInfo(courseId)) co_return;
  auto& uploads = uploads_[courseId];
  UploadPending pending(uploads.pending);
  UploadTurn turn(uploads);
  co_await turn;

  std::vector<FormField> request{{"name", ConfigFile::kFileName},
                                 {"content_type", "application/json"},
                                 {"on_duplicate", "overwrite"}};
  HttpResponse step1 = co_await postMultipart(std::move(request), buildUri(coursePath(courseId, "/files")));
  Json reply = parseJson(step1.body);
  requireObject(reply, "The upload reply");
  std::string uploadUrl = requireUri(requiredText(reply, "upload_url"), "\"upload_url\"");
  std::vector<FormField> fields;
  for (const auto& [name, value] : requireObject(member(reply, "upload_params"), "\"upload_params\"").items()) {
    if (!value.is_string()) throw FormatError("Every \"upload_params\" value must be a string");
    fields.push_back({name, value.get<std::string>()});
  }

  // Taken now, after step one, so that it holds every change made until this moment.
  std::string text = compactJson(requireCourse(*this, courseId).configFile.toJson());
  std::vector<FilePart> files{
      FilePart{"file", ConfigFile::kFileName, "application/json; charset=utf-8", std::move(text)}};
  HttpResponse step2 = co_await postMultipart(std::move(fields), uploadUrl, std::move(files));

  std::string location = step2.header("location");
  if (location.empty()) throw HttpError(uploadUrl, "The upload reply has no \"location\"");
  // The confirmation address is authorised by its own parameters: no token goes there.
  HttpRequest confirmation{requireUri(location, "\"location\""), {}, ""};
  co_await client_->get(std::move(confirmation));
}

bool ServerInfoNotifier::uploading() const {
  for (const auto& [course, uploads] : uploads_)
    if (uploads.pending > 0) return true;
  return false;
}

void ServerInfoNotifier::setGrading(const std::string& assignmentId, const std::string& courseId,
                                    AssignmentGrading entry) {
  if (CourseInfo* info = courseInfo(courseId)) info->configFile.assignments.set(assignmentId, std::move(entry));
  spawn(setConfigFile(courseId));
  notifyListeners();
}

void ServerInfoNotifier::setStudentGrading(const std::string& courseId, StudentGrading entry,
                                           const std::string& studentId) {
  if (CourseInfo* info = courseInfo(courseId)) info->configFile.students.set(studentId, std::move(entry));
  spawn(setConfigFile(courseId));
  notifyListeners();
}

void ServerInfoNotifier::setGroupGrading(const std::string& courseId, GroupGrading entry,
                                         const std::string& groupId) {
  if (CourseInfo* info = courseInfo(courseId)) info->configFile.groups.set(groupId, std::move(entry));
  spawn(setConfigFile(courseId));
  notifyListeners();
}

}  // namespace gradeloom
