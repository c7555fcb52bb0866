/*
 * Builds a `User` from its JSON record, with an empty text for a missing email.
 */
#include "app/state/canvas_api/user.h"

namespace gradeloom {

User User::fromJson(const Json& json) {
  requireObject(json, "A user");
  User user;
  user.name = requiredText(json, "name");
  user.loginId = textForm(json, "login_id");
  user.sisUserId = textForm(json, "sis_user_id");
  user.id = UserId(textForm(json, "id"));
  user.email = textOrDefault(json, "email", "");
  const Json& groups = member(json, "group_ids");
  // Missing or null means no groups; otherwise the ids keep the order sent, duplicates included.
  if (!groups.is_null()) {
    for (const Json& id : requireArray(groups, "\"group_ids\""))
      user.groupIds.push_back(GroupId(textForm(id)));
  }
  return user;
}

}  // namespace gradeloom
