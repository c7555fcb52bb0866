// Loading the course list, one course's contents, the signed-in user and ungraded work.
#include <gio/gio.h>

#include <algorithm>

#include "app/platform/errors.h"
#include "app/platform/gobject_ptr.h"
#include "app/state/server_info.h"

namespace gradeloom {

namespace {

const std::vector<std::string> kTeachingRoles = {"TeacherEnrollment", "TaEnrollment"};

std::u16string utf16(const std::string& text) {
  glong length = 0;
  gunichar2* converted = g_utf8_to_utf16(text.c_str(), -1, nullptr, &length, nullptr);
  if (!converted) return std::u16string(text.begin(), text.end());
  std::u16string out(reinterpret_cast<char16_t*>(converted), static_cast<std::size_t>(length));
  g_free(converted);
  return out;
}

}  // namespace

std::string coursePath(const std::string& courseId, const std::string& rest) {
  return "/api/v1/courses/" + encodePathSegment(courseId) + rest;
}

// Descending by id as text, UTF-16 code unit by code unit (so "9" before "12" before "100").
bool courseOrder(const Course& a, const Course& b) { return utf16(a.id) > utf16(b.id); }

Task<std::vector<Course>> ServerInfoNotifier::getCourses() {
  const Running running(*this);
  PagedList listing = co_await getPaginated("/api/v1/courses");
  // A refused page would make the list look shorter than it is: keep the saved one.
  if (!listing.complete()) throw ListingRefused("/api/v1/courses", *listing.refusedStatus);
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

namespace {

// Reports a listing's pages to a load's progress slot, as "What, page 3 of 7" when the server
// names the last page and "What, 150 so far" when it does not (bookmark pages).
ListingWatch listingWatch(const LoadWatch& load, std::string what) {
  ListingWatch watch{load.cancellable, {}};
  if (load.progress)
    watch.onPage = [progress = load.progress, what](int page, std::optional<int> last,
                                                    std::size_t items) {
      progress(last ? what + ", page " + std::to_string(page) + " of " + std::to_string(*last)
                    : what + ", " + std::to_string(items) + " so far");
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

Task<CourseLoad> ServerInfoNotifier::populateCourse(std::string courseId, LoadWatch watch) {
  const Running running(*this);
  say(watch, "Your user record");
  if (!currentUser) co_await getSelf();
  stopIfCancelled(watch);

  // A refused listing yields what was collected: a TA may lack the right to see some parts.
  // Arguments are built before each co_await: GCC 12 miscompiles braced literals inside it.
  say(watch, "Students and staff");
  QueryParams enrollmentQuery{
      {"state", {"active"}}, {"include", {"group_ids"}}, {"per_page", {"50"}}};
  PagedList enrollments =
      co_await getPaginated(coursePath(courseId, "/enrollments"), std::move(enrollmentQuery),
                            listingWatch(watch, "Students and staff"));
  if (CourseInfo* info = courseInfo(courseId)) info->setEnrollments(enrollments.items);

  say(watch, "Groups");
  QueryParams groupQuery{{"per_page", {"50"}}};
  PagedList groups = co_await getPaginated(coursePath(courseId, "/groups"), std::move(groupQuery),
                                           listingWatch(watch, "Groups"));
  if (CourseInfo* info = courseInfo(courseId)) info->setGroups(groups.items);

  std::vector<std::string> groupIds;
  if (CourseInfo* info = courseInfo(courseId)) groupIds = info->groupsById.keys();
  for (std::size_t i = 0; i < groupIds.size(); ++i) {
    const std::string& groupId = groupIds[i];
    say(watch,
        "Group members, group " + std::to_string(i + 1) + " of " + std::to_string(groupIds.size()));
    ListingWatch membersWatch{watch.cancellable, {}};
    PagedList memberships = co_await getPaginated(
        "/api/v1/groups/" + encodePathSegment(groupId) + "/memberships", {}, membersWatch);
    CourseInfo* info = courseInfo(courseId);
    Group* group = info ? info->groupsById.find(groupId) : nullptr;
    if (!group) continue;  // the course was reloaded meanwhile without this group
    for (const Json& membership : memberships.items)
      group->members.push_back(textForm(requireObject(membership, "A membership"), "user_id"));
  }

  say(watch, "Assignments");
  QueryParams assignmentQuery{{"include", {"assignments"}}};
  PagedList assignmentGroups =
      co_await getPaginated(coursePath(courseId, "/assignment_groups"), std::move(assignmentQuery),
                            listingWatch(watch, "Assignments"));
  if (CourseInfo* info = courseInfo(courseId)) info->setAssignmentGroups(assignmentGroups.items);

  // Without the grading arrangement the course can still be shown: the page's periodic fetch
  // tries it again, and no claim is uploaded before a copy has been read.
  say(watch, "Grading arrangement");
  CourseLoad result;
  try {
    co_await getConfigFile(courseId);
  } catch (const Cancelled&) {
    throw;
  } catch (...) {
    result.configProblem = describeSyncFailure(std::current_exception()).reason;
  }
  stopIfCancelled(watch);
  notifyListeners();
  co_return result;
}

Task<HttpResponse> ServerInfoNotifier::getSelf() {
  const Running running(*this);
  requireCredentials();
  HttpResponse response = co_await client_->get(request(buildUri("/api/v1/users/self")));
  Json body = parseJson(response.body);
  currentUser = User::fromJson(requireObject(body, "The user record"));
  co_return response;
}

Task<void> ServerInfoNotifier::getUngraded(std::string courseId) {
  const Running running(*this);
  std::string path = coursePath(courseId, "/students/submissions");
  QueryParams query{{"student_ids", {"all"}},
                    {"include", {"group"}},
                    {"workflow_state", {"submitted"}},
                    {"per_page", {"150"}}};
  PagedList listing = co_await getPaginated(path, std::move(query));
  // Queues rebuilt from part of the list would hide waiting work: keep the previous ones.
  if (!listing.complete()) throw ListingRefused(path, *listing.refusedStatus);
  if (CourseInfo* info = courseInfo(courseId)) {
    std::vector<Submission> submissions;
    submissions.reserve(listing.items.size());
    for (const Json& element : listing.items) submissions.push_back(Submission::fromJson(element));
    info->setUngradedSubmissions(std::move(submissions));
  }
  notifyListeners();
}

}  // namespace gradeloom
