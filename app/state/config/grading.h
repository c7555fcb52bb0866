// How an assignment's submissions are divided among graders, and the students/groups filter.
#pragma once

#include <array>
#include <optional>
#include <string>

namespace gradeloom {

enum class Grading { undefined, autograded, single, byStudent, byGroup };

inline constexpr std::array<Grading, 5> kAllGradings = {
    Grading::undefined, Grading::autograded, Grading::single, Grading::byStudent, Grading::byGroup};

// The display text: "Not specified", "Autograded", ...
const char* label(Grading grading);
// The stored name: "undefined", "autograded", "single", "byStudent", "byGroup".
const char* name(Grading grading);
// The value with exactly this stored name (case-sensitive), or nothing.
std::optional<Grading> gradingNamed(const std::string& name);

}  // namespace gradeloom
