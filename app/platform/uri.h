// Addresses received from the server.
#pragma once

#include <optional>
#include <string>

namespace gradeloom {

// The address as received, checked and written back in its normal form. Fails with
// FormatError (naming `what`) when it is no address, or one that cannot be written back (a
// path starting with "//" and no host).
std::string requireUri(const std::string& text, const std::string& what);

// Canvas's grading page of one submission: https://HOST/courses/C/gradebook/speed_grader
// ?assignment_id=A&student_id=S, built part by part (the ids as one path segment and query
// components). `authority` is the configured host name, "host" or "host:port"; nothing when
// it is not one (it would change the address's structure).
std::optional<std::string> speedGraderUri(const std::string& authority, const std::string& courseId,
                                          const std::string& assignmentId,
                                          const std::string& studentId);

}  // namespace gradeloom
