// The course page's groups panel: every group with members, its claim and grader, and its
// members below it, filtered to all, unclaimed or one's own.
#pragma once

#include "app/views/claim_panel.h"

namespace gradeloom {

class GroupsView : public ClaimPanel {
 public:
  GroupsView(AppContext& context, CourseId courseId);

 private:
  std::string heading(const CourseInfo* course) const override;
  std::vector<KeyedRow> rows(const CourseInfo* course, StudentGroupFilter filter,
                             const std::optional<UserId>& me) const override;
  DivisionRequest::What divides() const override { return DivisionRequest::What::groups; }
  ConfigEntry entryFor(const std::string& subject, std::optional<UserId> graderId) const override;
};

}  // namespace gradeloom
