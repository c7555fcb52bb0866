// The grading configuration in the course's Files area: each course's syncer, and the
// operations that reach it by the course's id.
#include "app/state/server_info.h"

namespace gradeloom {

CourseSyncer& ServerInfoNotifier::syncerOf(const CourseId& courseId) {
  std::unique_ptr<CourseSyncer>& syncer = syncers_[courseId];
  if (!syncer) {
    // A syncer of an account left behind finds no course, starts no timer and tells nobody.
    const std::uint64_t epoch = accountEpoch_;
    auto current = [this, epoch] { return epoch == accountEpoch_; };
    CourseSyncer::Owner owner{
        [this, courseId, current] { return current() ? courseInfo(courseId) : nullptr; },
        [this]() -> Scheduler& { return *scheduler_; },
        [this, current] { return retired_ || !current(); },
        [this] { return mergeChanges; },
        [this] { return std::make_shared<Running>(*this); },
        [this, current] {
          if (current()) notifyListeners();
        },
        [this, courseId, current] {
          if (current()) keepPending(courseId);
        }};
    syncer = std::make_unique<CourseSyncer>(*canvas_, courseId, std::move(owner));
  }
  return *syncer;
}

Task<ConfigFile> ServerInfoNotifier::getConfigFile(CourseId courseId) {
  const Running running(*this);
  if (!courseInfo(courseId)) throw UnknownCourse(courseId);
  co_return co_await syncerOf(courseId).read(true);
}

Task<void> ServerInfoNotifier::setConfigFile(CourseId courseId) {
  const Running running(*this);
  co_await syncerOf(courseId).upload();
}

bool ServerInfoNotifier::uploading() const {
  for (const auto& [course, syncer] : syncers_)
    if (syncer->sync().uploadRunning) return true;
  return false;
}

}  // namespace gradeloom
