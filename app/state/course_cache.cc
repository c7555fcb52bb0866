/*
 * Turns a loaded course into one JSON text and back. The roster is made into text on its own by
 * rosterCacheText, and courseCacheText sets that text unchanged into the whole file beside the
 * parts that change more often. fillFromCache goes the other way: it checks the format and the
 * course, reads roster, arrangement and waiting submissions into a fresh CourseInfo, and hands
 * that over at the end. Writers and readers agree only by position in each array, so a changed
 * record needs the same change in both, the new length in its reader, and another
 * kCourseCacheFormat to turn older files away.
 */
#include "app/state/course_cache.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "app/platform/errors.h"
#include "app/state/pending_file.h"

namespace gradeloom {

namespace {

// Null stands for no text, which keeps it apart from an empty one; maybeText reads it back the
// same way.
Json optionalText(const std::optional<std::string>& text) { return text ? Json(*text) : Json(); }

Json textArray(const std::vector<std::string>& texts) {
  Json out = Json::array();
  for (const std::string& text : texts) out.push_back(text);
  return out;
}

Json userRecord(const std::optional<User>& user) {
  if (!user) return Json();
  return Json::array({user->id, user->name, user->loginId, user->sisUserId, user->email,
                      textArray(user->groupIds)});
}

Json enrollmentRecord(const Enrollment& e) {
  return Json::array({e.userId, e.type, e.role, e.sisUserId, e.courseSectionId, e.courseId,
                      e.enrollmentState, userRecord(e.user)});
}

Json enrollmentRecords(const OrderedMap<std::string, Enrollment>& enrollments) {
  Json out = Json::array();
  for (const auto& [id, enrollment] : enrollments) out.push_back(enrollmentRecord(enrollment));
  return out;
}

// The place in the listing (`listed`) is not written: the order of the records in the file carries
// it, and fillFromCache numbers them again from that order.
Json submissionRecord(const Submission& s) {
  return Json::array({s.id, s.assignmentId, s.userId, optionalText(s.groupId),
                      s.submittedAt.unixMicroseconds(), optionalText(s.userName),
                      optionalText(s.assignmentName)});
}

// Reading: every record is an array of a known length whose items have known kinds.
const Json& record(const Json& value, std::size_t length, const char* what) {
  // The length must match exactly, since the callers then index the items without looking: an
  // index past the end of a const array is undefined behaviour, not an exception.
  if (!value.is_array() || value.size() != length)
    throw FormatError(std::string(what) + " is not a record of " + std::to_string(length));
  return value;
}

std::string text(const Json& value) {
  if (!value.is_string()) throw FormatError("A text in the cache is not a string");
  return value.get<std::string>();
}

std::optional<std::string> maybeText(const Json& value) {
  if (value.is_null()) return std::nullopt;
  return text(value);
}

std::int64_t integer(const Json& value) {
  // A number written with a fraction, such as 5.0, is refused too: times are whole microseconds
  // and must come back exactly.
  if (!value.is_number_integer()) throw FormatError("A number in the cache is not an integer");
  return value.get<std::int64_t>();
}

std::vector<std::string> texts(const Json& value) {
  std::vector<std::string> out;
  for (const Json& item : requireArray(value, "A list of ids")) out.push_back(text(item));
  return out;
}

std::optional<User> readUser(const Json& value) {
  if (value.is_null()) return std::nullopt;
  const Json& u = record(value, 6, "A user");
  User user;
  user.id = text(u[0]);
  user.name = text(u[1]);
  user.loginId = text(u[2]);
  user.sisUserId = text(u[3]);
  user.email = text(u[4]);
  user.groupIds = texts(u[5]);
  return user;
}

Enrollment readEnrollment(const Json& value) {
  const Json& r = record(value, 8, "An enrollment");
  Enrollment e;
  e.userId = text(r[0]);
  e.type = text(r[1]);
  e.role = text(r[2]);
  e.sisUserId = text(r[3]);
  e.courseSectionId = text(r[4]);
  e.courseId = text(r[5]);
  e.enrollmentState = text(r[6]);
  e.user = readUser(r[7]);
  return e;
}

Submission readSubmission(const Json& value) {
  const Json& r = record(value, 7, "A submission");
  Submission s;
  s.id = text(r[0]);
  s.assignmentId = text(r[1]);
  s.userId = text(r[2]);
  s.groupId = maybeText(r[3]);
  s.submittedAt = DateTime::fromUnixMicroseconds(integer(r[4]));
  s.userName = maybeText(r[5]);
  s.assignmentName = maybeText(r[6]);
  return s;
}

void readRoster(CourseInfo& course, const Json& roster) {
  requireObject(roster, "The cached roster");
  // Both lists go through fileEnrollment, which chooses students or staff by the enrollment's
  // type, not by the member it was stored under.
  for (const char* part : {"students", "staff"})
    for (const Json& item : requireArray(member(roster, part), part))
      course.fileEnrollment(readEnrollment(item));
  for (const Json& item : requireArray(member(roster, "groups"), "groups")) {
    const Json& r = record(item, 4, "A group");
    Group group;
    group.id = text(r[0]);
    group.name = text(r[1]);
    group.membersCount = integer(r[2]);
    group.members = texts(r[3]);
    std::string key = group.id;
    course.groupsById.set(key, std::move(group));
  }
  for (const Json& item : requireArray(member(roster, "assignmentGroups"), "assignmentGroups")) {
    const Json& r = record(item, 2, "An assignment group");
    AssignmentGroup group;
    group.name = text(r[0]);
    for (const Json& a : requireArray(r[1], "assignments")) {
      const Json& fields = record(a, 3, "An assignment");
      if (!fields[2].is_number()) throw FormatError("An assignment's points are not a number");
      Assignment assignment{text(fields[0]), text(fields[1]), fields[2].get<double>()};
      // Each assignment is held twice, by id and within its group. The copy by id comes first
      // because the next line moves the assignment away.
      course.assignmentsById.set(assignment.id, assignment);
      group.assignments.push_back(std::move(assignment));
    }
    std::string key = group.name;
    course.assignmentGroupsByName.set(key, std::move(group));
  }
}

}  // namespace

std::string courseCacheFileName(const std::string& courseId) {
  // The pending file's escaping, under a name of its own.
  std::string pending = pendingFileName(courseId);
  // Relies on pendingFileName starting with that prefix: its eight characters are cut, so
  // pending-118.json becomes course-118.json.
  return "course-" + pending.substr(std::string("pending-").size());
}

// The course's assignmentsById is not written, as readRoster rebuilds it from the assignments
// inside the groups. An assignment in no group would therefore not come back.
std::string rosterCacheText(const CourseInfo& course) {
  Json roster = Json::object();
  appendMember(roster, "students", enrollmentRecords(course.studentsById));
  appendMember(roster, "staff", enrollmentRecords(course.staffById));
  Json groups = Json::array();
  for (const auto& [id, group] : course.groupsById)
    groups.push_back(
        Json::array({group.id, group.name, group.membersCount, textArray(group.members)}));
  appendMember(roster, "groups", std::move(groups));
  Json assignmentGroups = Json::array();
  for (const auto& [name, group] : course.assignmentGroupsByName) {
    Json assignments = Json::array();
    for (const Assignment& a : group.assignments)
      assignments.push_back(Json::array({a.id, a.name, a.pointsPossible}));
    assignmentGroups.push_back(Json::array({group.name, std::move(assignments)}));
  }
  appendMember(roster, "assignmentGroups", std::move(assignmentGroups));
  return compactJson(roster);
}

std::string courseCacheText(const std::string& courseId, DateTime loadedAt,
                            const std::optional<User>& self, const std::string& rosterText,
                            const CourseInfo& course) {
  // Every waiting submission, in the order Canvas listed them.
  std::vector<const Submission*> waiting;
  // The submissions lie spread over the graders' lists, so they are gathered again and sorted by
  // `listed`. Pointers are enough, since `course` does not change while the text is made. With
  // places 0 and 3 in one list and 1 in another, the file holds 0, 1, 3.
  for (const auto& [grader, list] : course.ungradedByGrader)
    for (const Submission& s : list) waiting.push_back(&s);
  for (const Submission& s : course.ungradedWithoutGrader) waiting.push_back(&s);
  std::sort(waiting.begin(), waiting.end(),
            [](const Submission* a, const Submission* b) { return a->listed < b->listed; });
  Json ungraded = Json::array();
  for (const Submission* s : waiting) ungraded.push_back(submissionRecord(*s));

  // Put together by hand so that `rosterText` goes in as it is, without being parsed or written
  // again. It must be a complete JSON value, as rosterCacheText returns, or the whole file will
  // not parse. The ids and names go through compactJson, which quotes and escapes them.
  std::string out = "{\"format\":" + std::to_string(kCourseCacheFormat) +
                    ",\"courseId\":" + compactJson(Json(courseId)) +
                    ",\"loadedAt\":" + std::to_string(loadedAt.unixMicroseconds()) +
                    ",\"self\":" + compactJson(userRecord(self)) + ",\"roster\":" + rosterText +
                    ",\"config\":" + compactJson(course.configFile.toJson()) +
                    ",\"configUpdatedAt\":" +
                    (course.updatedAt ? std::to_string(course.updatedAt->unixMicroseconds())
                                      : std::string("null")) +
                    ",\"ungraded\":" + compactJson(ungraded) + "}";
  return out;
}

KeptLoad fillFromCache(CourseInfo& course, const std::string& courseId, const std::string& text) {
  const Json json = parseJson(text);
  requireObject(json, "The course cache");
  const Json& format = member(json, "format");
  // Checked before anything else is read, because the records of another format may have other
  // lengths or orders. The kind is tested first, so a format that is a text fails as FormatError
  // too.
  if (!format.is_number_integer() || format.get<int>() != kCourseCacheFormat)
    throw FormatError("The course cache has another format");
  // Compared as JSON values, so the id must be stored as a string: the number 118 does not equal
  // "118".
  if (member(json, "courseId") != Json(courseId))
    throw FormatError("The course cache is another course's");
  KeptLoad kept{DateTime::fromUnixMicroseconds(integer(member(json, "loadedAt"))),
                readUser(member(json, "self"))};

  // Everything is read into a course of its own, and `course` is assigned only after the last step
  // that can throw; a file that breaks off in its last member changes nothing.
  CourseInfo filled(course.name);
  readRoster(filled, member(json, "roster"));
  filled.configFile = ConfigFile::fromJson(member(json, "config"));
  const Json& updatedAt = member(json, "configUpdatedAt");
  if (!updatedAt.is_null()) filled.updatedAt = DateTime::fromUnixMicroseconds(integer(updatedAt));
  std::vector<Submission> waiting;
  for (const Json& item : requireArray(member(json, "ungraded"), "ungraded"))
    waiting.push_back(readSubmission(item));
  // Must come after the roster and the arrangement: the submissions are divided by the staff and
  // claims `filled` holds at this moment. Read earlier, they would all land in the list without a
  // grader.
  filled.setUngradedSubmissions(std::move(waiting));
  course = std::move(filled);
  return kept;
}

}  // namespace gradeloom
