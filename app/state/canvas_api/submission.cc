/*
 * Turns Canvas submission records into the `Submission` the queues keep, and judges separately
 * whether a raw record still needs a grade. needsGrading works on the JSON itself, because the
 * members it looks at are not kept in the struct. fromJson calls anonymousIdOf on the grading
 * page's address and leaves `listed` at 0.
 */
#include "app/state/canvas_api/submission.h"

#include <algorithm>
#include <cctype>

namespace gradeloom {

namespace {
bool has(const Json& json, const char* key) { return json.contains(key); }
}  // namespace

bool needsGrading(const Json& record) {
  // Only a type that is present and null means nothing was submitted; a record without the member
  // goes on to the tests below.
  if (has(record, "submission_type") && member(record, "submission_type").is_null()) return false;
  if (member(record, "excused") == true) return false;
  const Json& state = member(record, "workflow_state");
  // Decided before the score is looked at, so quiz answers that already carry a partial score
  // still count.
  if (state == "pending_review") return true;
  if (state != "submitted" && state != "graded") return false;
  // A record without "score" is judged by "grade". A graded record with score 8 needs nothing,
  // unless "grade_matches_current_submission" is false.
  const Json& score = has(record, "score") ? member(record, "score") : member(record, "grade");
  return score.is_null() || member(record, "grade_matches_current_submission") == false;
}

std::optional<std::string> anonymousIdOf(std::string_view url) {
  constexpr std::string_view kKey = "anonymous_id=";
  const std::size_t query = url.find('?');
  if (query == std::string_view::npos) return std::nullopt;
  // Walks the query pair by pair: in "?a=1&anonymous_id=aB3xZ#top" the first pair ends at '&', the
  // second at '#', giving "aB3xZ". Without a further separator, the pair runs to the end of the
  // address.
  for (std::size_t at = query + 1; at < url.size();) {
    const std::size_t end = std::min(url.find_first_of("&#", at), url.size());
    const std::string_view pair = url.substr(at, end - at);
    if (pair.substr(0, kKey.size()) == kKey) {
      const std::string_view id = pair.substr(kKey.size());
      const bool plain = !id.empty() && std::all_of(id.begin(), id.end(), [](unsigned char c) {
        return std::isalnum(c) || c == '-' || c == '_';
      });
      // The first pair with this key decides: an empty id, or one with other characters such as
      // '%', gives nothing, and later pairs are not tried.
      return plain ? std::optional<std::string>(id) : std::nullopt;
    }
    if (end >= url.size() || url[end] == '#') break;
    at = end + 1;
  }
  return std::nullopt;
}

Submission Submission::fromJson(const Json& json) {
  requireObject(json, "A submission");
  Submission s;
  s.assignmentId = AssignmentId(textForm(json, "assignment_id"));
  if (has(json, "assignment")) s.assignmentName = Assignment::fromJson(json["assignment"]).name;
  // The result is dropped: the call only checks the member, as do those for "grade", "grader_id"
  // and "workflow_state".
  optionalText(json, "body");
  if (std::optional<std::string> url = optionalText(json, "html_url"))
    s.anonymousId = anonymousIdOf(*url);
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
