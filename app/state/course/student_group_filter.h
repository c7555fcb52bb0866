// The filter of the students and groups views (never stored).
#pragma once

#include <array>

namespace gradeloom {

enum class StudentGroupFilter { all, unclaimed, mine };

inline constexpr std::array<StudentGroupFilter, 3> kAllStudentGroupFilters = {
    StudentGroupFilter::all, StudentGroupFilter::unclaimed, StudentGroupFilter::mine};

// "All", "Unclaimed", "Mine".
const char* label(StudentGroupFilter filter);

}  // namespace gradeloom
