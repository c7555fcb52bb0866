/*
 * Turns a course into the heading, notes and keyed rows of the assignments panel. assignmentRows
 * nests each group's assignments under it and asks arrangementSubtitle for a second line, which
 * comes from the course's configuration file; gradingNotes reads the assignment's own settings
 * instead. A null course gives a count of 0 and no rows.
 */
#include "app/views/rows/assignment_rows.h"

#include <algorithm>

#include "app/platform/translation.h"

namespace gradeloom {

std::string assignmentsHeading(const CourseInfo* course) {
  return formatted(_("Assignment Groups (%s)"),
                   {std::to_string(course ? course->assignmentGroupsByName.size() : 0)});
}

std::vector<std::string> gradingNotes(const CourseInfo& course, const Assignment& assignment) {
  std::vector<std::string> notes;
  if (assignment.anonymizeStudents) notes.emplace_back(_("Anonymous grading"));
  if (assignment.moderatedGrading) {
    const std::string graders =
        counted(static_cast<unsigned long>(std::max(assignment.graderCount, 0)), "%lu grader",
                "%lu graders");
    const Enrollment* finalGrader =
        assignment.finalGraderId ? course.ta(*assignment.finalGraderId) : nullptr;
    // Without a final grader who is on the staff and has a user, the note gives only the count.
    if (finalGrader && finalGrader->user)
      notes.push_back(
          formatted(_("Moderated: %s, final grader %s"), {graders, finalGrader->user->name}));
    else
      notes.push_back(formatted(_("Moderated: %s"), {graders}));
  }
  return notes;
}

std::optional<std::string> arrangementSubtitle(const CourseInfo& course,
                                               const AssignmentId& assignmentId) {
  const AssignmentGrading* arrangement = course.configFile.assignments.find(assignmentId);
  if (!arrangement) return std::nullopt;
  std::string text = label(arrangement->grading);
  // Only a single grader is named; other arrangements end with their label.
  if (arrangement->grading != Grading::single) return text;
  const Enrollment* grader = course.ta(arrangement->graderId.value_or(""));
  // A grader who is not found, has no user or has an empty name reads as unassigned, so the
  // parentheses are never empty.
  const bool named = grader && grader->user && !grader->user->name.empty();
  return formatted(_("%s (%s)"), {text, named ? grader->user->name : _("unassigned")});
}

std::vector<KeyedRow> assignmentRows(const CourseInfo* course) {
  std::vector<KeyedRow> rows;
  if (!course) return rows;
  rows.reserve(course->assignmentGroupsByName.size());
  for (const auto& [name, group] : course->assignmentGroupsByName) {
    KeyedRow groupRow;
    groupRow.key = name;
    groupRow.text = name;
    for (const Assignment& assignment : group.assignments) {
      KeyedRow row;
      row.key = assignment.id.text();
      row.text = assignment.name;
      // Without an arrangement the row keeps just the name, with no blank second line.
      if (auto subtitle = arrangementSubtitle(*course, assignment.id)) row.text += "\n" + *subtitle;
      row.subject = assignment.id.text();
      row.opens = true;
      groupRow.children.push_back(std::move(row));
    }
    rows.push_back(std::move(groupRow));
  }
  return rows;
}

}  // namespace gradeloom
