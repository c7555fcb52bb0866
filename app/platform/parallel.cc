#include "app/platform/parallel.h"

#include <algorithm>

namespace gradeloom {

namespace {

struct ParallelRun {
  std::vector<Job> jobs;
  std::vector<std::exception_ptr> errors;
  std::size_t next = 0;
  std::size_t running = 0;
  std::coroutine_handle<> waiter;
};

// Takes jobs until none is left; the last worker to end wakes whoever waits for all.
Task<void> worker(ParallelRun* run) {
  while (run->next < run->jobs.size()) {
    const std::size_t index = run->next++;
    try {
      Task<void> job = run->jobs[index]();
      co_await std::move(job);
    } catch (...) {
      run->errors[index] = std::current_exception();
    }
  }
  if (--run->running == 0 && run->waiter) {
    // The waiter may end the run at once: nothing of it is touched after this.
    std::coroutine_handle<> waiter = std::exchange(run->waiter, {});
    waiter.resume();
  }
}

struct AllEnded {
  ParallelRun* run;
  bool await_ready() const noexcept { return run->running == 0; }
  void await_suspend(std::coroutine_handle<> waiting) noexcept { run->waiter = waiting; }
  void await_resume() const noexcept {}
};

}  // namespace

Task<std::vector<std::exception_ptr>> inParallel(std::vector<Job> jobs, std::size_t limit) {
  ParallelRun run;
  run.errors.resize(jobs.size());
  run.jobs = std::move(jobs);
  const std::size_t workers = std::min(std::max<std::size_t>(limit, 1), run.jobs.size());
  run.running = workers;
  for (std::size_t i = 0; i < workers; ++i) spawn(worker(&run));
  co_await AllEnded{&run};
  co_return std::move(run.errors);
}

}  // namespace gradeloom
