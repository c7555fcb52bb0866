/*
 * Reaches one course's shared configuration file through the Canvas API: search finds it, record
 * reads its details, and download fetches the contents from the address in that record. An upload
 * starts with startUpload, whose ticket goes to finishUpload, which sends the text, follows the
 * reply's location and reports the created file. When reading, a 404 is an answer (nothing) and
 * not an error. lock and remove log a thrown failure to stderr and report it in their result,
 * except that remove passes a cancellation on.
 */
#include "app/state/sync/config_file_store.h"

#include <array>
#include <cstdio>

#include "app/platform/errors.h"
#include "app/platform/uri.h"
#include "app/state/config/config_file.h"

namespace gradeloom {

namespace {

// The file an upload created, from a reply that is its record; nothing when it is no record.
std::optional<ConfigFileStore::Created> createdFile(const std::string& body) {
  try {
    Json record = parseJson(body);
    // A reply that is not an object is itself tried as the id: a body of 17 gives file id "17",
    // not locked and without a name. A missing or non-integer id gives nothing.
    const Json& id = record.is_object() ? member(record, "id") : record;
    if (id.is_number_integer()) {
      const Json& name = record.is_object() ? member(record, "display_name") : Json();
      return ConfigFileStore::Created{FileId(textForm(id)),
                                      record.is_object() && member(record, "locked") == true,
                                      name.is_string() ? name.get<std::string>() : ""};
    }
  } catch (const std::exception&) {
    // Not a record: the read-back searches instead.
  }
  return std::nullopt;
}

}  // namespace

Task<ConfigFileSearch> ConfigFileStore::search() const {
  std::string path = coursePath(courseId_, "/files");
  // Arguments are built before the co_await: GCC 12 miscompiles braced literals inside it.
  QueryParams typed{{"content_types", {"application/json"}}, {"search_term", {"gradeloom"}}};
  QueryParams byName{{"search_term", {"gradeloom"}}};
  const std::array<QueryParams*, 2> queries{&typed, &byName};
  // The second query is sent only when the first listing came back complete and without the file.
  for (QueryParams* query : queries) {
    PagedList listing = co_await canvas_.getPaginated(path, std::move(*query));
    ConfigFileSearch found = findConfigFile(listing.items);
    // A listing that was cut short cannot show that the file is absent, so it fails here instead
    // of passing for "no file". If the part received does hold the file, that is enough.
    if (!found.found && !listing.complete()) listing.throwRefused(path);
    if (found.found) co_return found;
  }
  co_return ConfigFileSearch{};
}

Task<std::optional<ConfigFileRecord>> ConfigFileStore::record(FileId fileId) const {
  HttpResponse reply = co_await canvas_.get("/api/v1/files/" + fileId.text());
  if (reply.status == 404) co_return std::nullopt;
  requireSuccess(reply);
  ConfigFileRecord read = readConfigFileRecord(reply.body);
  // Refused before it is downloaded, rather than read whole and then refused.
  if (read.size && *read.size > static_cast<std::int64_t>(ConfigFile::kMaxBytes))
    throw FormatError("The configuration file is larger than " +
                      std::to_string(ConfigFile::kMaxBytes >> 20) + " MB");
  co_return read;
}

Task<std::optional<std::string>> ConfigFileStore::download(ConfigFileRecord record) const {
  HttpResponse reply = co_await canvas_.getUri(record.url, ConfigFile::kMaxBytes);
  if (reply.status == 404) co_return std::nullopt;
  requireSuccess(reply);
  co_return std::move(reply.body);
}

Task<UploadTicket> ConfigFileStore::startUpload(std::optional<std::string>* folderId) const {
  // At most two rounds: a 404 clears the folder, so a second 404 falls through to requireSuccess.
  // The request is rebuilt in each round because posting moves it away. The caller's folderId is
  // written after a suspension and must outlive this task.
  for (;;) {
    std::vector<FormField> request{{"name", ConfigFile::kFileName},
                                   {"content_type", "application/json"},
                                   {"on_duplicate", "overwrite"}};
    // Into the folder of the file that is read, so that the overwrite replaces that very file.
    if (*folderId) request.push_back({"parent_folder_id", **folderId});
    HttpResponse reply = co_await canvas_.postMultipart(
        std::move(request), canvas_.buildUri(coursePath(courseId_, "/files")));
    if (reply.status == 404 && *folderId) {
      folderId->reset();
      continue;
    }
    requireSuccess(reply);
    co_return readUploadTicket(reply.body);
  }
}

Task<std::optional<ConfigFileStore::Created>> ConfigFileStore::finishUpload(
    UploadTicket ticket, std::string text) const {
  std::vector<FilePart> files{
      FilePart{"file", ConfigFile::kFileName, "application/json", std::move(text)}};
  HttpResponse step2 =
      co_await canvas_.postMultipart(std::move(ticket.fields), ticket.uploadUrl, std::move(files));
  // Only 400 and above is a refusal here: a redirect status goes on to the location check below,
  // as a success does.
  if (step2.status >= 400) {
    RequestRefused refused(ticket.uploadUrl, step2.status, step2.throttled());
    refused.retryAfterSeconds = retryAfterSeconds(step2);
    throw refused;
  }
  std::string location = step2.header("location");
  if (location.empty()) throw HttpError(ticket.uploadUrl, "The upload reply has no \"location\"");
  // Step three: either the new file's record on the Canvas host (which wants the token) or a
  // confirmation address elsewhere; the token goes only to the configured host.
  HttpResponse step3 = co_await canvas_.getUri(requireUri(location, "\"location\""));
  requireSuccess(step3);
  // With 201 the second reply is tried as the record, otherwise the third. If the 201 body holds
  // no usable id, the third reply is tried as well; when that fails too the result is nothing,
  // although the upload itself was accepted.
  std::optional<Created> created = createdFile(step2.status == 201 ? step2.body : step3.body);
  if (!created) created = createdFile(step3.body);
  co_return created;
}

Task<int> ConfigFileStore::lock(FileId fileId) const {
  std::vector<FormField> fields{{"locked", "true"}};
  try {
    HttpResponse reply =
        co_await canvas_.putForm("/api/v1/files/" + fileId.text(), std::move(fields));
    // A refusal is returned as its status, such as 403, and does not throw, so the caller has to
    // look at the number.
    co_return reply.status;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "Locking the shared file of course %s: %s\n", courseId_.text().c_str(),
                 e.what());
  }
  co_return 0;
}

Task<bool> ConfigFileStore::remove(FileId fileId) const {
  try {
    HttpResponse reply = co_await canvas_.deleteAt("/api/v1/files/" + fileId.text());
    co_return reply.status >= 200 && reply.status <= 299;
  } catch (const Cancelled&) {
    // Rethrown ahead of the general handler, so that a cancelled task stops instead of reporting
    // that the file was not deleted.
    throw;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "Removing a copy of the shared file of course %s: %s\n",
                 courseId_.text().c_str(), e.what());
  }
  co_return false;
}

}  // namespace gradeloom
