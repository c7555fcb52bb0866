/*
 * Converts the saved course list and favourites from JSON and back. Reading is strict: one bad
 * entry throws, so a caller never gets half of the preferences.
 */
#include "app/state/account/preferences.h"

#include "app/platform/errors.h"

namespace gradeloom {

Preferences Preferences::fromJson(const Json& json) {
  requireObject(json, "The preferences");
  // Comes first because the lookups below are on a const object and need both keys to exist.
  if (!json.contains("courses") || !json.contains("favorites"))
    throw FormatError("The preferences need \"courses\" and \"favorites\"");
  Preferences prefs;
  for (const Json& course : requireArray(json["courses"], "\"courses\""))
    prefs.courses.push_back(Course::fromJson(course));
  for (const Json& id : requireArray(json["favorites"], "\"favorites\"")) {
    if (!id.is_string()) throw FormatError("Every favourite must be a string");
    prefs.favorites.push_back(CourseId(id.get<std::string>()));
  }
  return prefs;
}

Json Preferences::toJson() const {
  Json out = Json::object();
  // Written even with no courses, since `fromJson` refuses preferences without this key.
  out["courses"] = Json::array();
  for (const Course& course : courses) out["courses"].push_back(course.toJson());
  out["favorites"] = favorites;
  return out;
}

}  // namespace gradeloom
