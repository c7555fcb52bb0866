/*
 * Runs coroutine jobs through `inParallel` on the GLib main loop and checks the limit, the overlap
 * and the failure kept for each job. The jobs record into one `Counts` without a lock, since they
 * all take turns on the test's thread.
 */
#include "app/platform/parallel.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "app/platform/glib_await.h"

namespace gradeloom {
namespace {

struct Counts {
  int running = 0;
  int most = 0;
  std::vector<int> finished;
};

// Waits a few main-loop turns (job `index` waits longer the lower it is), then ends or fails.
Task<void> job(Counts* counts, int index, bool fails) {
  counts->most = std::max(counts->most, ++counts->running);
  // Job 0 waits 10 turns and job 7 only 3, so later jobs can overtake earlier ones and the
  // finishing order shows the overlap.
  for (int turn = 0; turn < 10 - index; ++turn) co_await Yield();
  --counts->running;
  counts->finished.push_back(index);
  // Thrown after the bookkeeping, so the two failing jobs still count among the 8 finished.
  if (fails) throw std::runtime_error("job " + std::to_string(index));
}

Task<void> runAll(Counts* counts, std::vector<std::exception_ptr>* errors, bool* done) {
  std::vector<Job> jobs;
  jobs.reserve(8);
  for (int i = 0; i < 8; ++i)
    jobs.push_back([counts, i] { return job(counts, i, i == 3 || i == 5); });
  *errors = co_await inParallel(std::move(jobs), 3);
  *done = true;
}

TEST(InParallel, KeepsAtMostTheLimitRunningAndGivesEachJobsFailure) {
  Counts counts;
  std::vector<std::exception_ptr> errors;
  bool done = false;
  spawn(runAll(&counts, &errors, &done));
  // TRUE blocks until a source is ready; the bound ends a run that keeps turning without
  // finishing.
  for (int turn = 0; turn < 1000 && !done; ++turn) g_main_context_iteration(nullptr, TRUE);
  ASSERT_TRUE(done);
  EXPECT_EQ(counts.most, 3);
  EXPECT_EQ(counts.finished.size(), 8u) << "a failure does not stop the others";
  EXPECT_NE(counts.finished, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7})) << "they overlapped";
  ASSERT_EQ(errors.size(), 8u);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(errors[i] != nullptr, i == 3 || i == 5) << i;
}

TEST(InParallel, NothingToDoEndsAtOnce) {
  Counts counts;
  std::vector<std::exception_ptr> errors;
  bool done = false;
  auto none = [](std::vector<std::exception_ptr>* errors, bool* done) -> Task<void> {
    std::vector<Job> nothing;  // built before the co_await (GCC 12)
    *errors = co_await inParallel(std::move(nothing), 6);
    *done = true;
  };
  // No main-loop turn follows, so an empty list must complete before `spawn` returns.
  spawn(none(&errors, &done));
  EXPECT_TRUE(done);
  EXPECT_TRUE(errors.empty());
}

}  // namespace
}  // namespace gradeloom
