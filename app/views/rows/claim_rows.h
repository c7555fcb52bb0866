// The rows of the students and groups panels, computed from the course aggregate, the filter
// and the signed-in user, without GTK.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/state/course/course_info.h"
#include "app/state/course/student_group_filter.h"
#include "app/widgets/keyed_rows.h"

namespace gradeloom {

// "Students (n)": all students, whatever the filter; 0 when the course is not there.
std::string studentsHeading(const CourseInfo* course);
// "Student Groups (n)": all groups, those without members included.
std::string groupsHeading(const CourseInfo* course);

// One row per student enrollment in the course's order, each with its groups line and, when
// claimed, its grader line; rows the filter leaves out are not there.
std::vector<KeyedRow> studentRows(const CourseInfo* course, StudentGroupFilter filter,
                                  const std::optional<UserId>& currentUserId);
// One row per group with members (title line and, when claimed, the grader line), its members
// below it; rows the filter leaves out are not there. A group named like an earlier one is
// keyed by its name and id, so that siblings' keys stay unique.
std::vector<KeyedRow> groupRows(const CourseInfo* course, StudentGroupFilter filter,
                                const std::optional<UserId>& currentUserId);

// The orders the students panel offers; "As listed" is the course's own.
enum class StudentOrder { listed, name, grader, section };
inline constexpr StudentOrder kAllStudentOrders[] = {StudentOrder::listed, StudentOrder::name,
                                                     StudentOrder::grader, StudentOrder::section};
std::string label(StudentOrder order);
// Puts the student rows in `order`, rows alike in it staying as listed: by name in the
// language's order; by grader's name, unclaimed last; by first section, none last.
void orderStudentRows(std::vector<KeyedRow>& rows, StudentOrder order, const CourseInfo& course);

// The name that follows "graded by: ": the staff member's, or for someone no longer on the
// course's staff, "user <id> (not on the course staff)".
std::string graderName(const CourseInfo& course, const UserId& graderId);

}  // namespace gradeloom
