/*
 * Works out which students of a section can still be claimed. sectionStudents narrows the members
 * to known students, unclaimedSectionStudents narrows that list further, and sectionChoices counts
 * both for each label.
 */
#include "app/views/rows/section_rows.h"

#include "app/platform/translation.h"

namespace gradeloom {

std::vector<SectionChoice> sectionChoices(const CourseInfo& course) {
  std::vector<SectionChoice> choices;
  if (course.sectionsById.size() < 2) return choices;
  // What "Claim section" would take, out of the section's students.
  for (const auto& [id, section] : course.sectionsById)
    choices.push_back(
        {section.id, formatted(_("%s — %s unclaimed of %s"),
                               {section.name,
                                std::to_string(unclaimedSectionStudents(course, section.id).size()),
                                std::to_string(sectionStudents(course, section.id).size())})});
  return choices;
}

std::vector<UserId> sectionStudents(const CourseInfo& course, const SectionId& section) {
  std::vector<UserId> students;
  const Section* found = course.section(section);
  // An unknown section id gives an empty list.
  if (!found) return students;
  for (const UserId& member : found->members)
    if (course.student(member)) students.push_back(member);
  return students;
}

std::vector<UserId> unclaimedSectionStudents(const CourseInfo& course, const SectionId& section) {
  std::vector<UserId> unclaimed = sectionStudents(course, section);
  std::erase_if(unclaimed, [&course](const UserId& student) {
    // No null check is needed, because sectionStudents kept only members that course.student
    // finds. A test student is left out even when nobody has claimed it.
    if (course.student(student)->isTestStudent()) return true;
    const StudentGrading* claim = course.configFile.students.find(student);
    return claim && claim->graderId;
  });
  return unclaimed;
}

}  // namespace gradeloom
