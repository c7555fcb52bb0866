/*
 * Converts the three sections of the grading configuration between JSON and maps keyed by plain id
 * text.
 */
#include "app/state/config_file.h"

namespace gradeloom {

namespace {

template <typename Entry>
void readSection(const Json& json, const char* key, OrderedMap<std::string, Entry>& into) {
  // A section that is missing or no object fails here with its quoted name, such as "students";
  // the exception leaves fromJson, so no half-read configuration is returned.
  for (const auto& [id, value] : requireObject(member(json, key), std::string("\"") + key + "\"").items())
    into.set(id, Entry::fromJson(value));
}

template <typename Entry>
Json writeSection(const OrderedMap<std::string, Entry>& section) {
  // An empty map still gives an object, which readSection accepts, where null would be refused.
  Json out = Json::object();
  for (const auto& [id, entry] : section) out[id] = entry.toJson();
  return out;
}

}  // namespace

ConfigFile ConfigFile::fromJson(const Json& json) {
  requireObject(json, "The grading configuration");
  ConfigFile config;
  readSection(json, "assignments", config.assignments);
  readSection(json, "students", config.students);
  readSection(json, "groups", config.groups);
  return config;
}

Json ConfigFile::toJson() const {
  Json out = Json::object();
  out["assignments"] = writeSection(assignments);
  out["students"] = writeSection(students);
  out["groups"] = writeSection(groups);
  return out;
}

}  // namespace gradeloom
