// Everything known about one course: students and staff, groups, assignment groups and
// assignments, the grading configuration, and the ungraded submissions filed under the staff
// member who is to grade them.
#pragma once

#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/platform/date_time.h"
#include "app/platform/json.h"
#include "app/platform/ordered_map.h"
#include "app/state/canvas_api/assignment.h"
#include "app/state/canvas_api/enrollment.h"
#include "app/state/canvas_api/group.h"
#include "app/state/canvas_api/section.h"
#include "app/state/canvas_api/submission.h"
#include "app/state/config/config_file.h"
#include "app/state/course/grading_activity.h"

namespace gradeloom {

// An operation named a course the program does not know.
struct UnknownCourse : std::runtime_error {
  explicit UnknownCourse(const CourseId& courseId)
      : std::runtime_error("Unknown course " + courseId.text()), courseId(courseId) {}
  CourseId courseId;
};

class CourseInfo {
 public:
  explicit CourseInfo(std::string name) : name(std::move(name)) {}

  std::string name;
  OrderedMap<UserId, Enrollment> studentsById;
  OrderedMap<GroupId, Group> groupsById;
  OrderedMap<UserId, Enrollment> staffById;  // teachers and teaching assistants
  OrderedMap<std::string, AssignmentGroup> assignmentGroupsByName;
  OrderedMap<AssignmentId, Assignment> assignmentsById;
  // The course's sections, each with the users enrolled in it (a student may be in several).
  OrderedMap<SectionId, Section> sectionsById;
  OrderedMap<UserId, std::vector<Submission>> ungradedByGrader;
  // The ungraded submissions that no staff member grades by the current configuration, kept
  // for when the configuration changes.
  std::vector<Submission> ungradedWithoutGrader;
  ConfigFile configFile;
  // The server's modification time of the configuration last downloaded.
  std::optional<DateTime> updatedAt;
  // The gradings of the last 14 days, once read.
  GradingActivity gradingActivity;

  // Filling, from the decoded JSON arrays of the course's listings. Each element must be an
  // object; on a failed read the elements before it stay filed.
  void setEnrollments(const Json& enrollments);
  // Files one enrollment read already: students and staff by user id, others left out.
  void fileEnrollment(Enrollment enrollment);
  void setGroups(const Json& groups);
  // Files one group read already, under its id (a reload keeps its place).
  void fileGroup(Group group);
  void setAssignmentGroups(const Json& assignmentGroups);
  // Files one assignment group read already under its name, and its assignments by id.
  void fileAssignmentGroup(AssignmentGroup group);
  // Rebuilds the ungraded lists: one per staff member, each holding the submissions whose
  // grader (by the current configuration) is that staff member.
  void setUngradedSubmissions(std::vector<Submission> submissions);
  // The same from a listing fetched in parts, each submission already numbered (`listed`)
  // with its place in the listing. Each part is let go as soon as it is filed.
  void setUngradedParts(std::vector<std::vector<Submission>> parts);
  // Files the submissions already fetched again, by the configuration as it is now: a claim
  // moves the waiting work into the claimant's queue at once.
  void fileUngradedAgain();
  // What a refresh found changed: `waiting` submitted or submitted again (each replaces the
  // one of its id, or joins the end of the listing), `done` (ids) graded or otherwise no
  // longer waiting. Filed by the configuration as it is now.
  void updateUngraded(std::vector<Submission> waiting, const std::set<std::string>& done);

  // The grader of a submission by the current configuration, or nothing.
  std::optional<UserId> graderOf(const Submission& submission) const;

  // Copies of the maps' values, in the order first filed.
  std::vector<Enrollment> students() const { return studentsById.values(); }
  std::vector<Enrollment> staff() const { return staffById.values(); }
  std::vector<Group> groups() const { return groupsById.values(); }
  std::vector<AssignmentGroup> assignmentGroups() const { return assignmentGroupsByName.values(); }

  // Lookups by the id of the kind each map holds.
  const Enrollment* student(const UserId& userId) const { return studentsById.find(userId); }
  // Finds teachers as well as teaching assistants.
  const Enrollment* ta(const UserId& userId) const { return staffById.find(userId); }
  const Group* group(const GroupId& groupId) const { return groupsById.find(groupId); }
  const Section* section(const SectionId& id) const { return sectionsById.find(id); }
  // The sections `userId` is enrolled in, in the course's order.
  std::vector<const Section*> sectionsOf(const UserId& userId) const;
  const Assignment* assignment(const AssignmentId& id) const { return assignmentsById.find(id); }
  // The grader's list, or an empty list for anyone who is not a staff member.
  const std::vector<Submission>& ungraded(const UserId& graderId) const;

 private:
  // Files submissions under their graders, each list in listing order (`listed`).
  void fileUngraded(std::vector<std::vector<Submission>> parts);
};

}  // namespace gradeloom
