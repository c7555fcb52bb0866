// Loading the course list, one course's contents, the signed-in user and ungraded work.
#include <glib.h>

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

Task<void> ServerInfoNotifier::populateCourse(std::string courseId) {
  if (!currentUser) co_await getSelf();

  // A refused listing yields what was collected: a TA may lack the right to see some parts.
  // Arguments are built before each co_await: GCC 12 miscompiles braced literals inside it.
  QueryParams enrollmentQuery{{"state", {"active"}}, {"include", {"group_ids"}}, {"per_page", {"50"}}};
  PagedList enrollments =
      co_await getPaginated(coursePath(courseId, "/enrollments"), std::move(enrollmentQuery));
  if (CourseInfo* info = courseInfo(courseId)) info->setEnrollments(enrollments.items);

  QueryParams groupQuery{{"per_page", {"50"}}};
  PagedList groups = co_await getPaginated(coursePath(courseId, "/groups"), std::move(groupQuery));
  if (CourseInfo* info = courseInfo(courseId)) info->setGroups(groups.items);

  std::vector<std::string> groupIds;
  if (CourseInfo* info = courseInfo(courseId)) groupIds = info->groupsById.keys();
  for (const std::string& groupId : groupIds) {
    PagedList memberships =
        co_await getPaginated("/api/v1/groups/" + encodePathSegment(groupId) + "/memberships");
    Group* group = courseInfo(courseId)->groupsById.find(groupId);
    for (const Json& membership : memberships.items)
      group->members.push_back(textForm(requireObject(membership, "A membership"), "user_id"));
  }

  QueryParams assignmentQuery{{"include", {"assignments"}}};
  PagedList assignmentGroups =
      co_await getPaginated(coursePath(courseId, "/assignment_groups"), std::move(assignmentQuery));
  if (CourseInfo* info = courseInfo(courseId)) info->setAssignmentGroups(assignmentGroups.items);

  co_await getConfigFile(courseId);
  notifyListeners();
}

Task<HttpResponse> ServerInfoNotifier::getSelf() {
  requireCredentials();
  HttpResponse response = co_await client_->get(request(buildUri("/api/v1/users/self")));
  Json body = parseJson(response.body);
  currentUser = User::fromJson(requireObject(body, "The user record"));
  co_return response;
}

Task<void> ServerInfoNotifier::getUngraded(std::string courseId) {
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
