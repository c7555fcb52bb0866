/*
 * Fits student groups into ClaimPanel by overriding its hooks for the heading, the rows and the
 * entry a claim turns into.
 */
#include "app/views/groups_view.h"

#include "app/platform/translation.h"
#include "app/views/rows/claim_rows.h"

namespace gradeloom {

GroupsView::GroupsView(AppContext& context, CourseId courseId)
    : ClaimPanel(context, std::move(courseId), _("Student Groups")) {
  set_name("groups-view");
  // Called from this constructor, virtual calls reach the overrides below; from a base constructor
  // they would not.
  rebuild();
}

std::string GroupsView::heading(const CourseInfo* course) const { return groupsHeading(course); }

std::vector<KeyedRow> GroupsView::rows(const CourseInfo* course, StudentGroupFilter filter,
                                       const std::optional<UserId>& me) const {
  return groupRows(course, filter, me);
}

// An empty graderId is passed through, giving an entry without a grader.
ConfigEntry GroupsView::entryFor(const std::string& subject, std::optional<UserId> graderId) const {
  return GroupGrading(GroupId(subject), std::move(graderId));
}

}  // namespace gradeloom
