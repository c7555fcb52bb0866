// What the tests of the shared grading file share: the sample course, the signed-in TA, a
// colleague, and the colleague's file.
#pragma once

#include <memory>
#include <optional>

#include "app/state/canvas_api/ids.h"
#include "tests/support/test_environment.h"

namespace gradeloom::testing::shared_file {

inline constexpr const char* kCourse = "118";
inline const std::optional<UserId> kMe = "2411";
inline const std::optional<UserId> kColleague = "2412";

// A colleague's file: assignment 9001 and student 3101 claimed.
inline constexpr const char* kColleagues =
    R"({"assignments":{"9001":{"assignmentId":"9001","grading":"single","graderId":"2412"}},)"
    R"("students":{"3101":{"studentId":"3101","graderId":"2412"}},"groups":{}})";

// Another running copy of this version (a colleague's, or this one started again), signed in
// to the simulator, that has read the course's file.
inline std::unique_ptr<ObservedState> signedInCopy(canvas_sim::Simulator& sim) {
  auto copy = std::make_unique<ObservedState>();
  copy->waitUntilLoaded();
  copy->state.hostname = sim.authority();
  copy->state.token = sim.token();
  copy->state.courseInfos.set(kCourse, CourseInfo("DS"));
  await(copy->state.getConfigFile(kCourse));
  return copy;
}

}  // namespace gradeloom::testing::shared_file
