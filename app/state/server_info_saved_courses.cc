// The saved course list and favourites in "preferences.json".
#include <algorithm>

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

}  // namespace gradeloom
