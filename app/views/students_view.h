// The course page's students panel: every student with the claim label, their groups and
// their grader, filtered to all, unclaimed or one's own.
#pragma once

#include "app/views/claim_panel.h"

namespace gradeloom {

class StudentsView : public ClaimPanel {
 public:
  StudentsView(AppContext& context, CourseId courseId);

 private:
  std::string heading(const CourseInfo* course) const override;
  std::vector<KeyedRow> rows(const CourseInfo* course, StudentGroupFilter filter,
                             const std::optional<std::string>& me) const override;
  DivisionRequest::What divides() const override { return DivisionRequest::What::students; }
  ConfigEntry entryFor(const std::string& subject, std::optional<UserId> graderId) const override;
};

}  // namespace gradeloom
