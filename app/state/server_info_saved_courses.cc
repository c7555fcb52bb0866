// The saved course list and favourites in "preferences.json".
#include <algorithm>
#include <cstdio>

#include "app/platform/errors.h"
#include "app/platform/files.h"
#include "app/platform/platform_services.h"
#include "app/state/server_info.h"

namespace gradeloom {

Task<std::string> ServerInfoNotifier::_localPath() {
  co_return co_await paths().applicationSupportDirectory();
}

Task<std::string> ServerInfoNotifier::_localFile() {
  co_return accountPathIn(co_await _localPath()) + "/" + kPreferencesFile;
}

void ServerInfoNotifier::addCourseInfos(const std::vector<Course>& list) {
  for (const Course& course : list)
    if (!courseInfos.contains(course.id)) courseInfos.set(course.id, CourseInfo(course.name));
}

Task<void> ServerInfoNotifier::loadCourseData() {
  Lifetime::Token alive = lifetime_.token();
  std::string path = co_await _localFile();
  std::optional<Preferences> loaded;
  std::string failure;
  try {
    auto text = co_await readFile(path);
    loaded = text ? Preferences::fromJson(parseJson(*text)) : Preferences{};
  } catch (const FormatError& e) {
    failure = e.what();
  } catch (const StorageError& e) {
    failure = e.what();
  }
  if (!loaded) {
    co_await setAsideUnreadable(path, failure, "started with an empty course list");
    loaded = Preferences{};
  }
  if (!alive) co_return;
  prefs = std::move(loaded);
  addCourseInfos(prefs->courses);
}

Task<void> ServerInfoNotifier::saveCourseData() {
  Lifetime::Token alive = lifetime_.token();
  std::string path = co_await _localFile();
  // Without a loaded record there is nothing to save, and an existing file must stay whole.
  if (!alive || !prefs) co_return;
  co_await writeFileAtomically(path, compactJson(prefs->toJson()));
}

const std::vector<Course>& ServerInfoNotifier::courses() const {
  static const std::vector<Course> none;
  return prefs ? prefs->courses : none;
}

bool ServerInfoNotifier::isFavorite(const CourseId& courseId) const {
  return prefs && std::find(prefs->favorites.begin(), prefs->favorites.end(), courseId) !=
                      prefs->favorites.end();
}

void ServerInfoNotifier::setFavorite(const CourseId& courseId) {
  if (isFavorite(courseId)) return;
  if (prefs) prefs->favorites.push_back(courseId);
  spawn(saveCourseData());
  notifyListeners();
}

void ServerInfoNotifier::clearFavorite(const CourseId& courseId) {
  if (prefs) {
    auto found = std::find(prefs->favorites.begin(), prefs->favorites.end(), courseId);
    if (found != prefs->favorites.end()) prefs->favorites.erase(found);
  }
  spawn(saveCourseData());
  notifyListeners();
}

Task<void> ServerInfoNotifier::loadNudgeRecords() {
  Lifetime::Token alive = lifetime_.token();
  const std::uint64_t epoch = accountEpoch_;
  std::optional<std::string> text;
  try {
    text = co_await readFile(accountPathIn(co_await _localPath()) + "/" + kNudgesFile);
  } catch (const StorageError& e) {
    std::fprintf(stderr, "%s\n", e.what());
  }
  if (!alive || epoch != accountEpoch_) co_return;
  // A notification sent meanwhile is the newer record.
  std::map<CourseId, NudgeRecord> read = text ? nudgeRecordsFromText(*text) : decltype(read){};
  for (auto& [course, record] : nudgeRecords_) read[course] = record;
  nudgeRecords_ = std::move(read);
}

void ServerInfoNotifier::recordNudge(const CourseId& courseId, NudgeRecord record) {
  nudgeRecords_[courseId] = record;
  spawn(saveNudgeRecords());
}

Task<void> ServerInfoNotifier::saveNudgeRecords() {
  const Running running(*this);
  const std::uint64_t account = accountGeneration_;
  try {
    const std::string path = accountPathIn(co_await _localPath()) + "/" + kNudgesFile;
    co_await writeAccountFile(path, nudgeRecordsToText(nudgeRecords_), account);
  } catch (const StorageError& e) {
    // Only a notification may come again within the day.
    std::fprintf(stderr, "Cannot keep when work was last notified: %s\n", e.what());
  }
}

}  // namespace gradeloom
