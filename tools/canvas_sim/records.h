// Canvas records in the shapes its API replies with (integer ids, members Gradeloom ignores),
// for building data sets.
#pragma once

#include <string>
#include <vector>

#include "tools/canvas_sim/simulator.h"

namespace canvas_sim::records {

Json user(long long id, const std::string& name, const std::string& login, const Json& sisId,
          const Json& groupIds);
// The own record of user 2411 (Dana Whitfield, a TA), whom the data sets sign in.
Json signedInUser();
// `type` is Canvas's enrollment type ("StudentEnrollment", "TaEnrollment", …); the user
// record is included, as with include[]=user.
Json enrollment(long long id, long long courseId, const std::string& type, long long section,
                const Json& user);
// A course in which user 2411 holds the given enrollment types.
Json course(long long id, const std::string& name, const std::string& code,
            const std::vector<std::string>& roles);
Json group(long long id, const std::string& name, int members, long long courseId);
// Sections for every course's enrollments that has none: one record per section id the
// enrollments name, in id order, named `prefix` and its place ("Section 1", "Section 2").
void addSectionsOfEnrollments(Json& data, const std::string& prefix = "Section");
Json assignment(long long id, const std::string& name, double points, long long groupId);
// A submitted, ungraded submission; `groupId` null for an individual assignment.
Json submission(long long id, long long assignmentId, long long userId, const std::string& at,
                const Json& groupId, const std::string& groupName = "Team");

// Puts a file in the course's Files area (its download address is set when the simulator
// starts).
void addFile(Json& data, long long courseId, long long fileId, const std::string& name,
             const std::string& contents, const std::string& at);

}  // namespace canvas_sim::records
