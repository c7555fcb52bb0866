#include "app/views/students_view.h"

#include "app/views/rows/claim_rows.h"

namespace gradeloom {

StudentsView::StudentsView(AppContext& context, CourseId courseId)
    : ClaimPanel(context, std::move(courseId), "Students") {
  set_name("students-view");
  rebuild();
}

std::string StudentsView::heading(const CourseInfo* course) const {
  return studentsHeading(course);
}

std::vector<KeyedRow> StudentsView::rows(const CourseInfo* course, StudentGroupFilter filter,
                                         const std::optional<std::string>& me) const {
  return studentRows(course, filter, me);
}

ConfigEntry StudentsView::entryFor(const std::string& subject,
                                   std::optional<UserId> graderId) const {
  return StudentGrading(UserId(subject), std::move(graderId));
}

}  // namespace gradeloom
