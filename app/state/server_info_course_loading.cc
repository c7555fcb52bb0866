// Loading the course list, one course's contents, the signed-in user and ungraded work.
#include <gio/gio.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>
#include <set>

#include "app/platform/errors.h"
#include "app/platform/gobject_ptr.h"
#include "app/platform/parallel.h"
#include "app/platform/translation.h"
#include "app/state/canvas_api/records_read.h"
#include "app/state/course/course_cache.h"
#include "app/state/server_info.h"

namespace gradeloom {

namespace {

const std::vector<std::string> kTeachingRoles = {"TeacherEnrollment", "TaEnrollment"};

std::u16string utf16(const std::string& text) {
  glong length = 0;
  GFreePtr<gunichar2> converted(g_utf8_to_utf16(text.c_str(), -1, nullptr, &length, nullptr));
  if (!converted) return std::u16string(text.begin(), text.end());
  return std::u16string(reinterpret_cast<char16_t*>(converted.get()),
                        static_cast<std::size_t>(length));
}

}  // namespace

// Descending by id as text, UTF-16 code unit by code unit (so "9" before "12" before "100").
bool courseOrder(const Course& a, const Course& b) {
  return utf16(a.id.text()) > utf16(b.id.text());
}

namespace {

// The course list with what waits for the user in each; on one page when `onePage`.
QueryParams withWorkCounts(bool onePage) {
  QueryParams query{{std::string("include[]"), {std::string("needs_grading_count")}}};
  if (onePage) query.push_back({std::string("per_page"), {std::string("100")}});
  return query;
}

}  // namespace

Task<std::vector<Course>> ServerInfoNotifier::getCourses() {
  const Running running(*this);
  PagedList listing = co_await canvas_->getPaginated("/api/v1/courses", withWorkCounts(false));
  // A refused page would make the list look shorter than it is: keep the saved one.
  if (!listing.complete()) listing.throwRefused("/api/v1/courses");
  std::vector<Course> courses;
  for (const Json& element : listing.items) {
    Course course = Course::fromJson(element);
    if (course.hasRole(kTeachingRoles)) courses.push_back(std::move(course));
  }
  std::stable_sort(courses.begin(), courses.end(), courseOrder);
  if (!prefs) prefs = Preferences{};
  prefs->courses = courses;
  addCourseInfos(courses);
  spawn(saveCourseData());
  notifyListeners();
  co_return courses;
}

Task<void> ServerInfoNotifier::refreshWorkCounts() {
  if (!prefs || prefs->courses.empty() || !hostname || !token) co_return;
  const Running running(*this);
  // A page big enough for the list: one request.
  PagedList listing = co_await canvas_->getPaginated("/api/v1/courses", withWorkCounts(true));
  std::map<CourseId, std::optional<std::int64_t>> counts;
  for (const Json& element : listing.items) {
    Course course = Course::fromJson(element);
    counts[course.id] = course.needsGrading;
  }
  if (!prefs) co_return;
  bool changed = false;
  for (Course& course : prefs->courses)
    if (auto found = counts.find(course.id);
        found != counts.end() && found->second != course.needsGrading) {
      course.needsGrading = found->second;
      changed = true;
    }
  if (changed) notifyListeners();
}

namespace {

// Reports a listing's pages to a load's progress slot, as "What, page 3 of 7" when the server
// names the last page and "What, 150 so far" when it does not (bookmark pages).
ListingWatch listingWatch(const LoadWatch& load, const std::string& what) {
  ListingWatch watch;
  watch.cancellable = load.cancellable;
  if (load.progress)
    watch.onPage = [progress = load.progress, what](int page, std::optional<int> last,
                                                    std::size_t items) {
      progress(last ? formatted(_("%s, page %s of %s"),
                                {what, std::to_string(page), std::to_string(*last)})
                    : formatted(_("%s, %s so far"), {what, std::to_string(items)}));
    };
  return watch;
}

void say(const LoadWatch& load, const std::string& what) {
  if (load.progress) load.progress(what);
}

void stopIfCancelled(const LoadWatch& load) {
  if (load.cancellable && g_cancellable_is_cancelled(load.cancellable)) throw Cancelled();
}

}  // namespace

// One step of a course load: its job, and once the steps have run, how it failed (if it did).
struct LoadStep {
  Job job;
  std::exception_ptr failed;
  void rethrowFailure() const {
    if (failed) std::rethrow_exception(failed);
  }
};

// What the steps of one course load found, each under its own name.
struct ServerInfoNotifier::CourseLoadSteps {
  LoadStep self, enrollments, groups, assignmentGroups, sections, config;
  RecordsRead<Enrollment> enrollmentsRead;
  RecordsRead<Group> groupsRead;
  // Each listed group's members as the group listing embedded them, in the groups' order;
  // nothing for a group whose members were not all embedded.
  std::vector<std::optional<std::vector<UserId>>> embeddedMembers;
  // Each readable group's member listing where they were not embedded, and how each failed.
  std::vector<PagedList> members;
  std::vector<std::exception_ptr> membersFailed;
  RecordsRead<AssignmentGroup> assignmentGroupsRead;
  RecordsRead<Section> sectionsRead;
  PagedList sectionsListed;
  CourseLoad result;
};

namespace {

// Runs the steps side by side; each keeps its own failure.
Task<void> runSideBySide(std::vector<LoadStep*> steps) {
  std::vector<Job> jobs;
  jobs.reserve(steps.size());
  for (LoadStep* step : steps) jobs.push_back(step->job);
  std::vector<std::exception_ptr> failed = co_await inParallel(std::move(jobs), steps.size());
  for (std::size_t i = 0; i < steps.size(); ++i) steps[i]->failed = failed[i];
}

}  // namespace

Task<void> ServerInfoNotifier::listInto(std::string path, QueryParams query, ListingWatch watch,
                                        PagedList* out) {
  const Running running(*this);
  PagedList list =
      co_await canvas_->getPaginated(std::move(path), std::move(query), std::move(watch));
  if (out) *out = std::move(list);
}

namespace {

// The group listing asks for each group's members: one listing instead of one per group.
QueryParams groupListingQuery() {
  return {{std::string("per_page"), {std::string("50")}},
          {std::string("include[]"), {std::string("users")}}};
}

// The user ids of a listed group's members when the listing embedded all of them (as many as
// its "members_count"); a server that leaves them out, or shows a TA only some, gives nothing.
std::optional<std::vector<UserId>> embeddedMembersOf(const Json& group) {
  const Json& users = member(group, "users");
  const Json& count = member(group, "members_count");
  if (!users.is_array() || !count.is_number_integer() ||
      count.get<std::int64_t>() != static_cast<std::int64_t>(users.size()))
    return std::nullopt;
  std::vector<UserId> members;
  members.reserve(users.size());
  for (const Json& user : users) {
    if (!user.is_object() || member(user, "id").is_null()) return std::nullopt;
    members.push_back(UserId(textForm(user, "id")));
  }
  return members;
}

}  // namespace

Task<void> ServerInfoNotifier::listGroupsAndMembers(CourseId courseId, LoadWatch watch,
                                                    CourseLoadSteps* steps) {
  const Running running(*this);
  ListingWatch groupsWatch = listingWatch(watch, _("Groups"));
  groupsWatch.takePage = [steps](Json& elements) {
    if (!elements.is_array()) return;
    for (const Json& group : elements)
      steps->embeddedMembers.push_back(group.is_object() ? embeddedMembersOf(group) : std::nullopt);
    steps->groupsRead.read(elements);
  };
  co_await canvas_->getPaginated(coursePath(courseId, "/groups"), groupListingQuery(),
                                 std::move(groupsWatch));
  // The members of the groups that will be filed and came without them: up to the first group
  // that cannot be read.
  const std::vector<Group>& groups = steps->groupsRead.records;
  steps->members.resize(groups.size());
  steps->membersFailed.resize(groups.size());
  std::vector<std::size_t> listed;
  for (std::size_t i = 0; i < groups.size(); ++i)
    if (!steps->embeddedMembers[i]) listed.push_back(i);
  auto done = std::make_shared<std::size_t>(0);
  std::vector<Job> jobs;
  for (std::size_t i : listed) {
    // One page of 100 holds a whole group as a rule (Canvas's default is 10).
    jobs.push_back(
        [this, path = "/api/v1/groups/" + encodePathSegment(groups[i].id.text()) + "/memberships",
         watch, done, total = listed.size(), out = &steps->members[i]] {
          QueryParams query{{"per_page", {"100"}}};
          ListingWatch membersWatch;
          membersWatch.cancellable = watch.cancellable;
          if (watch.progress)
            membersWatch.onPage = [progress = watch.progress, done, total](int, std::optional<int>,
                                                                           std::size_t) {
              progress(formatted(_("Group members, group %s of %s"),
                                 {std::to_string(++*done), std::to_string(total)}));
            };
          return listInto(path, std::move(query), std::move(membersWatch), out);
        });
  }
  std::vector<std::exception_ptr> failed =
      co_await inParallel(std::move(jobs), kMembershipsInFlight);
  for (std::size_t k = 0; k < listed.size(); ++k) steps->membersFailed[listed[k]] = failed[k];
}

namespace {

QueryParams enrollmentListingQuery() {
  // 100 a page, the most Canvas gives.
  return {{std::string("state"), {std::string("active")}},
          {std::string("include"), {std::string("group_ids")}},
          {std::string("per_page"), {std::string("100")}}};
}

QueryParams usersListingQuery() {
  return {{std::string("include[]"), {std::string("enrollments")}},
          {std::string("enrollment_state[]"), {std::string("active")}}};
}

// One page of the course's users turned into the enrollment listing's elements: each embedded
// enrollment with its user. A user seen on an earlier page (the pages shift when the roster
// changes meanwhile) is left out; false when a user came without their enrollments.
bool asEnrollments(Json& users, std::set<std::string>& seen, Json& enrollments) {
  bool embedded = true;
  for (Json& user : users) {
    auto own = user.is_object() ? user.find("enrollments") : user.end();
    if (!user.is_object() || own == user.end() || !own->is_array()) {
      // Read as an enrollment, which fails as one would.
      if (!user.is_object())
        enrollments.push_back(std::move(user));
      else
        embedded = false;
      continue;
    }
    const Json& id = member(user, "id");
    if (!id.is_null() && !seen.insert(id.dump()).second) continue;
    Json list = std::move(*own);
    user.erase("enrollments");
    for (Json& enrollment : list) {
      if (enrollment.is_object()) {
        if (!enrollment.contains("user_id")) enrollment["user_id"] = id;
        enrollment["user"] = user;
      }
      enrollments.push_back(std::move(enrollment));
    }
  }
  return embedded;
}

}  // namespace

Task<void> ServerInfoNotifier::listRoster(CourseId courseId, LoadWatch watch,
                                          CourseLoadSteps* steps) {
  const Running running(*this);
  RecordsRead<Enrollment>* read = &steps->enrollmentsRead;
  // The course's users, their enrollments embedded, on numbered pages asked side by side.
  std::set<std::string> seen;
  bool embedded = true;
  ListingWatch usersWatch = listingWatch(watch, _("Students and staff"));
  usersWatch.takePage = [read, &seen, &embedded](Json& users) {
    Json enrollments = Json::array();
    embedded = asEnrollments(users, seen, enrollments) && embedded;
    users = Json();
    read->read(enrollments);
  };
  PagedList users =
      co_await canvas_->getNumberedPages(coursePath(courseId, "/users"), usersListingQuery(), 100,
                                         std::move(usersWatch), kRosterPagesInFlight);
  // Refused from its first page (not for the rate), or a server that does not embed
  // enrollments: the enrollment listing, one page after another.
  const bool refusedOutright =
      users.refused && !users.refused->throttled && read->records.empty() && !read->unreadable;
  if (embedded && !refusedOutright) co_return;
  *read = {};
  co_await listInto(coursePath(courseId, "/enrollments"), enrollmentListingQuery(),
                    readingInto(listingWatch(watch, _("Students and staff")), read), nullptr);
}

Task<void> ServerInfoNotifier::fetchConfigForLoad(CourseId courseId, CourseLoad* load) {
  const Running running(*this);
  // Without the grading arrangement the course can still be shown: the page's periodic fetch
  // tries it again, and no claim is uploaded before a copy has been read.
  try {
    co_await syncerOf(courseId).read(false);
  } catch (const Cancelled&) {
    throw;
  } catch (...) {
    load->configProblem = describeSyncFailure(std::current_exception()).reason;
  }
}

Task<void> ServerInfoNotifier::fetchSelfIfUnknown() {
  const Running running(*this);
  if (!currentUser) co_await getSelf();
}

// Filed in order up to the first step that failed (or was cancelled), which then ends the load
// as it would have ended a sequential one.
void ServerInfoNotifier::fileLoad(const CourseId& courseId, CourseLoadSteps& steps,
                                  RosterKeys& found) {
  steps.self.rethrowFailure();
  steps.enrollments.rethrowFailure();
  // Each section's students and staff, by this load's enrollments (one per section a user is
  // in).
  std::map<SectionId, std::vector<UserId>> sectionMembers;
  if (CourseInfo* info = courseInfo(courseId)) {
    std::set<UserId> students, staff;
    for (Enrollment& enrollment : steps.enrollmentsRead.records) {
      const bool student = enrollment.type == "StudentEnrollment";
      const bool teaching =
          enrollment.type == "TaEnrollment" || enrollment.type == "TeacherEnrollment";
      if ((student || teaching) && !enrollment.courseSectionId.empty()) {
        std::vector<UserId>& members = sectionMembers[enrollment.courseSectionId];
        if (std::find(members.begin(), members.end(), enrollment.userId) == members.end())
          members.push_back(enrollment.userId);
      }
      // As the course files them: a student or a teacher or TA, once however many enrollments.
      if (student && students.insert(enrollment.userId).second)
        found.students.push_back(enrollment.userId);
      else if (teaching && staff.insert(enrollment.userId).second)
        found.staff.push_back(enrollment.userId);
      info->fileEnrollment(std::move(enrollment));
    }
    steps.enrollmentsRead.rethrowUnreadable();
  }
  steps.groups.rethrowFailure();
  if (CourseInfo* info = courseInfo(courseId)) {
    std::set<GroupId> groups;
    for (const Group& group : steps.groupsRead.records) {
      if (groups.insert(group.id).second) found.groups.push_back(group.id);
      info->fileGroup(group);
    }
    steps.groupsRead.rethrowUnreadable();
  }
  for (std::size_t i = 0; i < steps.members.size(); ++i) {
    if (steps.membersFailed[i]) std::rethrow_exception(steps.membersFailed[i]);
    CourseInfo* info = courseInfo(courseId);
    if (!info) break;
    const GroupId& groupId = steps.groupsRead.records[i].id;
    Group* group = info->groupsById.find(groupId);
    if (!group) continue;
    // A reload files the members afresh.
    group->members.clear();
    if (steps.embeddedMembers[i]) {
      group->members = std::move(*steps.embeddedMembers[i]);
      continue;
    }
    for (const Json& membership : steps.members[i].items)
      group->members.push_back(
          UserId(textForm(requireObject(membership, "A membership"), "user_id")));
  }
  steps.assignmentGroups.rethrowFailure();
  if (CourseInfo* info = courseInfo(courseId)) {
    std::set<std::string> names;
    for (const AssignmentGroup& group : steps.assignmentGroupsRead.records) {
      if (names.insert(group.name).second) found.assignmentGroups.push_back(group.name);
      info->fileAssignmentGroup(group);
    }
    steps.assignmentGroupsRead.rethrowUnreadable();
    waitingListings_[courseId].assignmentsReadAtUs = scheduler_->nowUs();
  }
  fileSections(courseId, steps, sectionMembers, found);
}

void ServerInfoNotifier::fileSections(const CourseId& courseId, CourseLoadSteps& steps,
                                      std::map<SectionId, std::vector<UserId>>& members,
                                      RosterKeys& found) {
  CourseInfo* info = courseInfo(courseId);
  if (!info) return;
  // The course shows and divides its students as before without them: a listing that failed
  // leaves the sections of the last load.
  try {
    steps.sections.rethrowFailure();
    if (!steps.sectionsListed.complete())
      steps.sectionsListed.throwRefused(coursePath(courseId, "/sections"));
    steps.sectionsRead.rethrowUnreadable();
  } catch (const Cancelled&) {
    throw;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "The sections of course %s were not read: %s\n", courseId.text().c_str(),
                 e.what());
    for (const auto& [id, section] : info->sectionsById) found.sections.push_back(id);
    return;
  }
  // Replaced whole: a section that went would still name its members.
  OrderedMap<SectionId, Section> sections;
  for (Section& section : steps.sectionsRead.records) {
    SectionId key = section.id;
    if (sections.find(key)) continue;
    found.sections.push_back(key);
    section.members = std::move(members[key]);
    sections.set(key, std::move(section));
  }
  info->sectionsById = std::move(sections);
}

Task<CourseLoad> ServerInfoNotifier::populateCourse(CourseId courseId, LoadWatch watch) {
  const Running running(*this);
  const std::uint64_t epoch = accountEpoch_;
  // A load is when a shared file a blueprint course had locked is tried again.
  if (syncers_.contains(courseId)) syncOf(courseId).blueprintCopy.reset();
  // Held for the whole load: the caller may drop its reference once it has cancelled.
  GObjectPtr<GCancellable> cancellable(
      watch.cancellable ? G_CANCELLABLE(g_object_ref(watch.cancellable)) : nullptr);
  say(watch, _("Students and staff"));

  // The listings do not depend on each other: they are fetched side by side, then filed one
  // after another in the order of a sequential load, so that what a refused listing or an
  // unreadable element leaves behind is the same. A refused listing yields what was collected:
  // a TA may lack the right to see some parts. Each listing's pages become records as they
  // arrive.
  CourseLoadSteps steps;
  steps.self.job = [this] { return fetchSelfIfUnknown(); };
  steps.enrollments.job = [this, courseId, watch, all = &steps] {
    return listRoster(courseId, watch, all);
  };
  steps.groups.job = [this, courseId, watch, all = &steps] {
    return listGroupsAndMembers(courseId, watch, all);
  };
  steps.assignmentGroups.job = [this, courseId, watch, read = &steps.assignmentGroupsRead] {
    QueryParams query{{"include", {"assignments"}}};
    return listInto(coursePath(courseId, "/assignment_groups"), std::move(query),
                    readingInto(listingWatch(watch, _("Assignments")), read), nullptr);
  };
  steps.sections.job = [this, courseId, watch, read = &steps.sectionsRead,
                        listed = &steps.sectionsListed] {
    QueryParams query{{"per_page", {"100"}}};
    return listInto(coursePath(courseId, "/sections"), std::move(query),
                    readingInto(listingWatch(watch, _("Sections")), read), listed);
  };
  steps.config.job = [this, courseId, out = &steps.result] {
    return fetchConfigForLoad(courseId, out);
  };
  // Built before the co_await: GCC 12 miscompiles braced lists inside it.
  std::vector<LoadStep*> all{&steps.self,     &steps.enrollments,
                             &steps.groups,   &steps.assignmentGroups,
                             &steps.sections, &steps.config};
  co_await runSideBySide(std::move(all));
  // Signed out or into another account meanwhile: what was read is not that account's.
  if (epoch != accountEpoch_) throw Cancelled();

  // Beside the course's maps, which keep every entry ever filed, which entries this load found:
  // what this computer keeps of the course.
  RosterKeys found;
  fileLoad(courseId, steps, found);
  steps.config.rethrowFailure();
  stopIfCancelled(watch);
  if (courseInfo(courseId)) {
    cached_[courseId] = CachedCourse{DateTime::now(), std::move(found)};
    cacheCourse(courseId);
  }
  notifyListeners();
  co_return steps.result;
}

Task<HttpResponse> ServerInfoNotifier::getSelf() {
  const Running running(*this);
  const auto asked = std::make_pair(hostname, token);
  HttpResponse response = co_await canvas_->get("/api/v1/users/self");
  Json body = parseJson(response.body);
  // Settings changed while Canvas answered: the answer names the previous token's user.
  if (std::make_pair(hostname, token) != asked) co_return response;
  currentUser = User::fromJson(requireObject(body, "The user record"));
  co_await enterAccount(currentUser->id);
  co_return response;
}

}  // namespace gradeloom
