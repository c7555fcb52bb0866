#include "app/state/canvas_api/submission.h"

namespace gradeloom {

namespace {
bool has(const Json& json, const char* key) { return json.contains(key); }
}  // namespace

Submission Submission::fromJson(const Json& json) {
  requireObject(json, "A submission");
  Submission s;
  s.assignmentId = textForm(json, "assignment_id");
  if (has(json, "assignment")) s.assignment = Assignment::fromJson(json["assignment"]);
  s.body = optionalText(json, "body");
  s.htmlUrl = optionalText(json, "html_url");
  s.id = textForm(json, "id");
  s.userId = textForm(json, "user_id");
  s.grade = textForm(json, "grade");
  if (has(json, "grader_id")) s.graderId = textForm(json, "grader_id");
  s.workflowState = requiredText(json, "workflow_state");
  s.submittedAt = requiredDateTime(json, "submitted_at");
  if (has(json, "graded_at")) {
    const Json& graded = json["graded_at"];
    // Lenient: anything that is not a date-time (null and "" included) means not graded.
    if (graded.is_string()) s.gradedAt = DateTime::parseIso8601(graded.get<std::string>());
  }
  const Json& group = member(json, "group");
  // Canvas sends {"id":null} for a student in no group: that is no group, not a group "null".
  if (!group.is_null()) {
    const Json& groupId = member(requireObject(group, "\"group\""), "id");
    if (!groupId.is_null()) s.groupId = textForm(groupId);
  }
  if (has(json, "user")) s.user = User::fromJson(json["user"]);
  return s;
}

}  // namespace gradeloom
