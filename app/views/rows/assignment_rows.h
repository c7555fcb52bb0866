// The rows of the assignments panel, computed without GTK.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/state/course/course_info.h"
#include "app/widgets/keyed_rows.h"

namespace gradeloom {

// "Assignment Groups (n)"; 0 when the course is not there.
std::string assignmentsHeading(const CourseInfo* course);

// How the assignment is graded, for the line under its name: the arrangement's label, and for
// a single grader the grader's name in parentheses ("unassigned" when none is found). Nothing
// when the configuration holds no arrangement for it.
std::optional<std::string> arrangementSubtitle(const CourseInfo& course,
                                               const AssignmentId& assignmentId);

// How Canvas has the assignment graded, one line each: "Anonymous grading"; "Moderated: 2
// graders, final grader Ann Lee". Empty for an ordinary assignment.
std::vector<std::string> gradingNotes(const CourseInfo& course, const Assignment& assignment);

// One row per assignment group (keyed by its name, pressing it does nothing), its assignments
// below (keyed by id: the name and the subtitle; pressing opens the assignment).
std::vector<KeyedRow> assignmentRows(const CourseInfo* course);

}  // namespace gradeloom
