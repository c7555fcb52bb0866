#include "app/state/canvas_api/submission.h"

namespace gradeloom {

namespace {
bool has(const Json& json, const char* key) { return json.contains(key); }
}  // namespace

Submission Submission::fromJson(const Json& json) {
  requireObject(json, "A submission");
  Submission s;
  s.assignmentId = AssignmentId(textForm(json, "assignment_id"));
  if (has(json, "assignment")) s.assignmentName = Assignment::fromJson(json["assignment"]).name;
  optionalText(json, "body");
  optionalText(json, "html_url");
  s.id = textForm(json, "id");
  s.userId = UserId(textForm(json, "user_id"));
  textForm(json, "grade");
  if (has(json, "grader_id")) textForm(json, "grader_id");
  requiredText(json, "workflow_state");
  s.submittedAt = requiredDateTime(json, "submitted_at");
  const Json& group = member(json, "group");
  // Canvas sends {"id":null} for a student in no group: that is no group, not a group "null".
  if (!group.is_null()) {
    const Json& groupId = member(requireObject(group, "\"group\""), "id");
    if (!groupId.is_null()) s.groupId = GroupId(textForm(groupId));
  }
  if (has(json, "user")) s.userName = User::fromJson(json["user"]).name;
  return s;
}

}  // namespace gradeloom
