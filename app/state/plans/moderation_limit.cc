/*
 * Finds the grader limit that binds a plan and splits the chosen members into those who may take
 * items under it and those who may not.
 */
#include "app/state/plans/moderation_limit.h"

namespace gradeloom {

const Assignment* tightestModeration(const CourseInfo& course, const ConfigFile& arrangement,
                                     Grading follows) {
  const Assignment* tightest = nullptr;
  for (const auto& [id, assignment] : course.assignmentsById) {
    const AssignmentGrading* graded = arrangement.assignments.find(id);
    if (!assignment.moderatedGrading || assignment.graderCount <= 0 || !graded ||
        graded->grading != follows)
      continue;
    // On a tie the first assignment met stays.
    if (!tightest || assignment.graderCount < tightest->graderCount) tightest = &assignment;
  }
  return tightest;
}

ModeratedTakers moderatedTakers(int graders, const std::set<UserId>& keeping,
                                const std::vector<UserId>& members) {
  ModeratedTakers takers;
  // Keepers outside `members` use places too: with 3 graders, A and X keeping and members B, A, C,
  // A is allowed, B takes the third place and C is left out.
  std::set<UserId> grading = keeping;
  // Members who keep items add no grader; the others take the places left, in order.
  for (const UserId& id : members)
    if (keeping.contains(id)) takers.allowed.push_back(id);
  for (const UserId& id : members) {
    if (keeping.contains(id)) continue;
    if (grading.size() < static_cast<std::size_t>(std::max(graders, 0))) {
      grading.insert(id);
      takers.allowed.push_back(id);
    } else {
      takers.leftOut.push_back(id);
    }
  }
  return takers;
}

}  // namespace gradeloom
