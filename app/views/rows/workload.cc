/*
 * Works out, for each staff member, how much they hold, how much waits and since when, and turns
 * those figures into text. workloadTable settles the columns first, then counts the claims in the
 * config file per grader, and only then fills the rows, because a row needs both. Held comes from
 * each assignment's arrangement, while waiting and oldest come from the course's ungraded
 * submissions, so the two are counted independently. The text functions only read finished figures
 * and take `now` from the caller.
 */
#include "app/views/rows/workload.h"

#include <map>

#include "app/platform/translation.h"
#include "app/views/rows/staff_rows.h"

namespace gradeloom {

namespace {

// Sums the counts and keeps the earlier `oldest`. Figures without a time leave the one already
// there: adding nothing to "since 1 March" stays 1 March.
void add(WorkloadFigures& into, const WorkloadFigures& figures) {
  into.held += figures.held;
  into.waiting += figures.waiting;
  if (figures.oldest && (!into.oldest || *figures.oldest < *into.oldest))
    into.oldest = figures.oldest;
}

}  // namespace

WorkloadTable workloadTable(const CourseInfo& course, std::size_t columnsThatFit) {
  WorkloadTable table;
  // Strictly more: with 6 that fit, 6 assignments get a column each and a seventh switches to
  // groups.
  table.byAssignmentGroup = course.assignmentsById.size() > columnsThatFit;
  // Each assignment's column, in the course's order.
  std::map<AssignmentId, std::size_t> columnOf;
  std::vector<const Assignment*> assignments;
  for (const auto& [name, group] : course.assignmentGroupsByName) {
    if (table.byAssignmentGroup) table.columns.push_back(name);
    for (const Assignment& assignment : group.assignments) {
      if (!table.byAssignmentGroup) table.columns.push_back(assignment.name);
      // The index of the column pushed last: the assignment's own, or the one its whole group
      // shares.
      columnOf.emplace(assignment.id, table.columns.size() - 1);
      assignments.push_back(&assignment);
    }
  }
  std::map<UserId, std::int64_t> students, groups, groupMembers;
  // Claims without a grader, or for a student the course does not have, are left out.
  for (const auto& [id, claim] : course.configFile.students)
    if (claim.graderId && course.student(id)) ++students[*claim.graderId];
  for (const auto& [id, claim] : course.configFile.groups) {
    const Group* group = course.group(id);
    if (!claim.graderId || !group) continue;
    ++groups[*claim.graderId];
    // Canvas keeps a submission per member, also of work graded for the whole group: what is
    // held is counted in students, as what waits is.
    for (const UserId& member : group->members)
      if (course.student(member)) ++groupMembers[*claim.graderId];
  }

  for (const auto& [graderId, enrollment] : course.staffById) {
    WorkloadRow row;
    row.graderId = graderId;
    row.grader =
        enrollment.user ? enrollment.user->name : formatted(_("user %s"), {graderId.text()});
    // operator[] yields 0 for a grader without claims. A claim held by somebody outside staffById
    // is counted in the maps but gets no row.
    row.students = students[graderId];
    row.groups = groups[graderId];
    row.columns.resize(table.columns.size());
    for (const Assignment* assignment : assignments) {
      const AssignmentGrading* arrangement = course.configFile.assignments.find(assignment->id);
      if (!arrangement) continue;
      std::int64_t held = 0;
      // With 30 students, 12 of them claimed, a single-grader assignment holds 30 and a by-student
      // one 12.
      if (arrangement->grading == Grading::single && arrangement->graderId == graderId)
        held = static_cast<std::int64_t>(course.studentsById.size());
      else if (arrangement->grading == Grading::byStudent)
        held = row.students;
      else if (arrangement->grading == Grading::byGroup)
        held = groupMembers[graderId];
      // Added, not set, since assignments of one group share a column: the 30 and 12 above make
      // 42.
      row.columns[columnOf.at(assignment->id)].held += held;
    }
    for (const Submission& submission : course.ungraded(graderId)) {
      WorkloadFigures one{0, 1, submission.submittedAt};
      if (auto column = columnOf.find(submission.assignmentId); column != columnOf.end())
        add(row.columns[column->second], one);
      else
        add(row.total, one);  // an assignment the course no longer lists
    }
    // Added on top of the submissions that found no column, so the total can show more waiting
    // than its columns together.
    for (const WorkloadFigures& figures : row.columns) add(row.total, figures);
    table.rows.push_back(std::move(row));
  }
  return table;
}

std::string heldText(const WorkloadFigures& figures) {
  return formatted(_("%s waiting of %s"),
                   {std::to_string(figures.waiting), std::to_string(figures.held)});
}

// Nothing is told apart from 0, which means waiting for less than a whole day.
std::optional<std::int64_t> oldestDays(const WorkloadFigures& figures, const DateTime& now) {
  if (!figures.oldest) return std::nullopt;
  return ageInDays(*figures.oldest, now);
}

std::string oldestText(const WorkloadFigures& figures, const DateTime& now) {
  return figures.oldest ? formatted(_("oldest %s"), {elapsedWords(*figures.oldest, now)})
                        : std::string();
}

std::string figuresText(const WorkloadFigures& figures, const DateTime& now,
                        const std::string& empty) {
  // Both are tested, because work can wait where nothing is held, as for an assignment without an
  // arrangement.
  if (figures.held == 0 && figures.waiting == 0) return empty;
  const std::string oldest = oldestText(figures, now);
  return heldText(figures) + (oldest.empty() ? "" : "\n" + oldest);
}

// Each line has the same number of cells as the headings: grader, claims, one per column, total.
std::vector<std::vector<std::string>> workloadCells(const WorkloadTable& table, const DateTime& now,
                                                    const std::string& empty) {
  std::vector<std::vector<std::string>> cells;
  std::vector<std::string> headings{_("Grader"), _("Claimed")};
  headings.insert(headings.end(), table.columns.begin(), table.columns.end());
  headings.push_back(_("Total"));
  cells.push_back(std::move(headings));
  for (const WorkloadRow& row : table.rows) {
    std::vector<std::string> line{row.grader, counted(row.students, "%lu student", "%lu students") +
                                                  "\n" +
                                                  counted(row.groups, "%lu group", "%lu groups")};
    for (const WorkloadFigures& figures : row.columns)
      line.push_back(figuresText(figures, now, empty));
    line.push_back(figuresText(row.total, now, empty));
    cells.push_back(std::move(line));
  }
  return cells;
}

}  // namespace gradeloom
