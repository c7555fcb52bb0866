// Loading the course list, one course's contents, the signed-in user and ungraded work.
#include <algorithm>

#include "app/platform/errors.h"
#include "app/platform/http.h"
#include "app/state/server_info.h"

namespace gradeloom {

Task<HttpResponse> ServerInfoNotifier::getSelf() {
  requireCredentials();
  HttpResponse response = co_await client_->get(request(buildUri("/api/v1/users/self")));
  Json body = parseJson(response.body);
  currentUser = User::fromJson(requireObject(body, "The user record"));
  co_return response;
}

}  // namespace gradeloom
