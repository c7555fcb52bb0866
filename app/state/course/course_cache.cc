#include "app/state/course/course_cache.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

#include "app/platform/errors.h"
#include "app/platform/json.h"
#include "app/state/account/account_folder.h"

namespace gradeloom {

namespace {

constexpr std::string_view kMagic = "GRADELOOM KEPT COURSE\n";

class Writer {
 public:
  explicit Writer(std::string& out) : out_(out) {}
  void raw(std::string_view bytes) { out_.append(bytes); }
  void u32(std::uint32_t value) { fixed(value); }
  void i64(std::int64_t value) { fixed(value); }
  void f64(double value) { fixed(value); }
  void flag(bool value) { out_.push_back(value ? '\1' : '\0'); }
  void text(std::string_view value) {
    u32(static_cast<std::uint32_t>(value.size()));
    out_.append(value);
  }
  void maybeText(const std::optional<std::string>& value) {
    flag(value.has_value());
    if (value) text(*value);
  }
  template <typename Kind>
  void text(const Id<Kind>& value) {
    text(std::string_view(value.text()));
  }
  template <typename Kind>
  void maybeId(const std::optional<Id<Kind>>& value) {
    flag(value.has_value());
    if (value) text(value->text());
  }
  template <typename Kind>
  void ids(const std::vector<Id<Kind>>& values) {
    u32(static_cast<std::uint32_t>(values.size()));
    for (const Id<Kind>& value : values) text(value.text());
  }

 private:
  // Little-endian, as every machine this runs on stores numbers.
  template <typename T>
  void fixed(T value) {
    char bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    out_.append(bytes, sizeof(T));
  }
  std::string& out_;
};

class Reader {
 public:
  explicit Reader(std::string_view in) : in_(in) {}
  std::string_view raw(std::size_t size) {
    need(size);
    std::string_view out = in_.substr(at_, size);
    at_ += size;
    return out;
  }
  std::uint32_t u32() { return fixed<std::uint32_t>(); }
  std::int64_t i64() { return fixed<std::int64_t>(); }
  double f64() { return fixed<double>(); }
  bool flag() {
    const std::string_view byte = raw(1);
    if (byte[0] != '\0' && byte[0] != '\1') throw FormatError("The kept course is damaged");
    return byte[0] == '\1';
  }
  std::string text() { return std::string(raw(u32())); }
  std::optional<std::string> maybeText() {
    if (!flag()) return std::nullopt;
    return text();
  }
  // A count of records that each take at least `minimum` bytes: more than the rest of the file
  // holds is damage, not a reason to reserve memory.
  std::uint32_t count(std::size_t minimum) {
    const std::uint32_t n = u32();
    if (static_cast<std::size_t>(n) * minimum > in_.size() - at_)
      throw FormatError("The kept course is cut short");
    return n;
  }
  template <typename IdType>
  IdType id() {
    return IdType(text());
  }
  template <typename IdType>
  std::optional<IdType> maybeId() {
    if (!flag()) return std::nullopt;
    return IdType(text());
  }
  template <typename IdType>
  std::vector<IdType> ids() {
    std::vector<IdType> out(count(4));
    for (IdType& value : out) value = IdType(text());
    return out;
  }
  bool atEnd() const { return at_ == in_.size(); }

 private:
  void need(std::size_t size) const {
    if (size > in_.size() - at_) throw FormatError("The kept course is cut short");
  }
  template <typename T>
  T fixed() {
    T value;
    std::memcpy(&value, raw(sizeof(T)).data(), sizeof(T));
    return value;
  }
  std::string_view in_;
  std::size_t at_ = 0;
};

void writeUser(Writer& w, const std::optional<User>& user) {
  w.flag(user.has_value());
  if (!user) return;
  w.text(user->id);
  w.text(user->name);
  w.text(user->loginId);
  w.text(user->sisUserId);
  w.text(user->email);
  w.ids(user->groupIds);
}

std::optional<User> readUser(Reader& r) {
  if (!r.flag()) return std::nullopt;
  User user;
  user.id = r.id<UserId>();
  user.name = r.text();
  user.loginId = r.text();
  user.sisUserId = r.text();
  user.email = r.text();
  user.groupIds = r.ids<GroupId>();
  return user;
}

// The map's entries, or those `keys` names that it holds, in the keys' order.
template <typename K, typename V>
std::vector<const V*> entries(const OrderedMap<K, V>& map, const std::vector<K>* keys) {
  std::vector<const V*> out;
  if (!keys) {
    for (const auto& [key, value] : map) out.push_back(&value);
    return out;
  }
  for (const K& key : *keys)
    if (const V* value = map.find(key)) out.push_back(value);
  return out;
}

void writeEnrollments(Writer& w, const std::vector<const Enrollment*>& enrollments) {
  w.u32(static_cast<std::uint32_t>(enrollments.size()));
  for (const Enrollment* entry : enrollments) {
    const Enrollment& e = *entry;
    w.text(e.userId);
    for (const std::string* field : {&e.type, &e.role, &e.sisUserId}) w.text(*field);
    w.text(e.courseSectionId);
    w.flag(e.limitedToSection);
    w.text(e.courseId);
    w.text(e.enrollmentState);
    writeUser(w, e.user);
  }
}

void readEnrollments(Reader& r, CourseInfo& course) {
  for (std::uint32_t n = r.count(29); n > 0; --n) {
    Enrollment e;
    e.userId = r.id<UserId>();
    for (std::string* field : {&e.type, &e.role, &e.sisUserId}) *field = r.text();
    e.courseSectionId = r.id<SectionId>();
    e.limitedToSection = r.flag();
    e.courseId = r.id<CourseId>();
    e.enrollmentState = r.text();
    e.user = readUser(r);
    course.fileEnrollment(std::move(e));
  }
}

void readRoster(Reader& r, CourseInfo& course) {
  readEnrollments(r, course);  // students
  readEnrollments(r, course);  // staff
  for (std::uint32_t n = r.count(20); n > 0; --n) {
    Group group;
    group.id = r.id<GroupId>();
    group.name = r.text();
    group.membersCount = r.i64();
    group.members = r.ids<UserId>();
    GroupId key = group.id;
    course.groupsById.set(key, std::move(group));
  }
  for (std::uint32_t n = r.count(8); n > 0; --n) {
    AssignmentGroup group;
    group.name = r.text();
    for (std::uint32_t a = r.count(27); a > 0; --a) {
      Assignment assignment;
      assignment.id = r.id<AssignmentId>();
      assignment.name = r.text();
      assignment.pointsPossible = r.f64();
      assignment.anonymizeStudents = r.flag();
      assignment.moderatedGrading = r.flag();
      assignment.graderCount = static_cast<int>(r.i64());
      assignment.finalGraderId = r.maybeId<UserId>();
      assignment.gradeGroupStudentsIndividually = r.flag();
      if (r.flag()) assignment.dueAt = DateTime::fromUnixMicroseconds(r.i64());
      course.assignmentsById.set(assignment.id, assignment);
      group.assignments.push_back(std::move(assignment));
    }
    std::string key = group.name;
    course.assignmentGroupsByName.set(key, std::move(group));
  }
  for (std::uint32_t n = r.count(12); n > 0; --n) {
    Section section;
    section.id = r.id<SectionId>();
    section.name = r.text();
    section.members = r.ids<UserId>();
    SectionId key = section.id;
    course.sectionsById.set(key, std::move(section));
  }
}

void writeActivity(Writer& w, const GradingActivity& activity) {
  w.flag(activity.readUntil.has_value());
  if (!activity.readUntil) return;
  w.i64(activity.readUntil->unixMicroseconds());
  w.flag(activity.lowerBound);
  w.u32(static_cast<std::uint32_t>(activity.events.size()));
  for (const GradeChange& change : activity.events) {
    w.text(change.id);
    w.i64(change.at.unixMicroseconds());
    w.maybeId(change.grader);
    w.text(change.assignmentId);
  }
}

GradingActivity readActivity(Reader& r) {
  GradingActivity activity;
  if (!r.flag()) return activity;
  activity.readUntil = DateTime::fromUnixMicroseconds(r.i64());
  activity.lowerBound = r.flag();
  activity.events.resize(r.count(17));
  for (GradeChange& change : activity.events) {
    change.id = r.text();
    change.at = DateTime::fromUnixMicroseconds(r.i64());
    change.grader = r.maybeId<UserId>();
    change.assignmentId = r.id<AssignmentId>();
  }
  return activity;
}

}  // namespace

std::string courseCacheFileName(const CourseId& courseId) {
  return "course-" + textForFileName(courseId.text()) + ".kept";
}

std::string rosterCacheBytes(const CourseInfo& course, const RosterKeys* only) {
  std::string out;
  Writer w(out);
  writeEnrollments(w, entries(course.studentsById, only ? &only->students : nullptr));
  writeEnrollments(w, entries(course.staffById, only ? &only->staff : nullptr));
  const auto groups = entries(course.groupsById, only ? &only->groups : nullptr);
  w.u32(static_cast<std::uint32_t>(groups.size()));
  for (const Group* group : groups) {
    w.text(group->id);
    w.text(group->name);
    w.i64(group->membersCount);
    w.ids(group->members);
  }
  const auto assignmentGroups =
      entries(course.assignmentGroupsByName, only ? &only->assignmentGroups : nullptr);
  w.u32(static_cast<std::uint32_t>(assignmentGroups.size()));
  for (const AssignmentGroup* entry : assignmentGroups) {
    const AssignmentGroup& group = *entry;
    w.text(group.name);
    w.u32(static_cast<std::uint32_t>(group.assignments.size()));
    for (const Assignment& a : group.assignments) {
      w.text(a.id);
      w.text(a.name);
      w.f64(a.pointsPossible);
      w.flag(a.anonymizeStudents);
      w.flag(a.moderatedGrading);
      w.i64(a.graderCount);
      w.maybeId(a.finalGraderId);
      w.flag(a.gradeGroupStudentsIndividually);
      w.flag(a.dueAt.has_value());
      if (a.dueAt) w.i64(a.dueAt->unixMicroseconds());
    }
  }
  const auto sections = entries(course.sectionsById, only ? &only->sections : nullptr);
  w.u32(static_cast<std::uint32_t>(sections.size()));
  for (const Section* section : sections) {
    w.text(section->id);
    w.text(section->name);
    w.ids(section->members);
  }
  return out;
}

std::string courseCacheBytes(const CourseId& courseId, DateTime loadedAt,
                             const std::optional<User>& self, const std::string& rosterBytes,
                             const CourseInfo& course) {
  // Every waiting submission, in the order Canvas listed them.
  std::vector<const Submission*> waiting;
  for (const auto& [grader, list] : course.ungradedByGrader)
    for (const Submission& s : list) waiting.push_back(&s);
  for (const Submission& s : course.ungradedWithoutGrader) waiting.push_back(&s);
  std::sort(waiting.begin(), waiting.end(),
            [](const Submission* a, const Submission* b) { return a->listed < b->listed; });

  std::string out;
  out.reserve(rosterBytes.size() + waiting.size() * 48 + 4096);
  Writer w(out);
  w.raw(kMagic);
  w.u32(kCourseCacheFormat);
  w.text(courseId);
  w.i64(loadedAt.unixMicroseconds());
  writeUser(w, self);
  w.raw(rosterBytes);
  w.text(compactJson(course.configFile.toJson()));
  w.flag(course.updatedAt.has_value());
  if (course.updatedAt) w.i64(course.updatedAt->unixMicroseconds());
  w.u32(static_cast<std::uint32_t>(waiting.size()));
  for (const Submission* s : waiting) {
    w.text(s->id);
    w.text(s->assignmentId);
    w.text(s->userId);
    w.maybeId(s->groupId);
    w.i64(s->submittedAt.unixMicroseconds());
    w.maybeText(s->userName);
    w.maybeText(s->assignmentName);
    w.maybeText(s->anonymousId);
  }
  writeActivity(w, course.gradingActivity);
  return out;
}

CachedLoad fillFromCache(CourseInfo& course, const CourseId& courseId, const std::string& bytes) {
  Reader r(bytes);
  if (bytes.compare(0, kMagic.size(), kMagic) != 0) throw FormatError("Not a kept course");
  r.raw(kMagic.size());
  if (r.u32() != kCourseCacheFormat) throw FormatError("The kept course has another format");
  if (r.id<CourseId>() != courseId) throw FormatError("The kept course is another course's");
  CachedLoad kept;
  kept.loadedAt = DateTime::fromUnixMicroseconds(r.i64());
  kept.self = readUser(r);

  CourseInfo filled(course.name);
  readRoster(r, filled);
  filled.configFile = ConfigFile::fromJson(parseJson(r.text()));
  if (r.flag()) filled.updatedAt = DateTime::fromUnixMicroseconds(r.i64());
  std::vector<Submission> waiting(r.count(24));
  for (Submission& s : waiting) {
    s.id = r.text();
    s.assignmentId = r.id<AssignmentId>();
    s.userId = r.id<UserId>();
    s.groupId = r.maybeId<GroupId>();
    s.submittedAt = DateTime::fromUnixMicroseconds(r.i64());
    s.userName = r.maybeText();
    s.assignmentName = r.maybeText();
    s.anonymousId = r.maybeText();
  }
  filled.gradingActivity = readActivity(r);
  if (!r.atEnd()) throw FormatError("The kept course has bytes after its end");
  filled.setUngradedSubmissions(std::move(waiting));
  // Gradings read in this run since the copy was kept are newer than the copy's.
  if (course.gradingActivity.readUntil &&
      (!filled.gradingActivity.readUntil ||
       *filled.gradingActivity.readUntil < *course.gradingActivity.readUntil))
    filled.gradingActivity = std::move(course.gradingActivity);
  course = std::move(filled);
  return kept;
}

}  // namespace gradeloom
