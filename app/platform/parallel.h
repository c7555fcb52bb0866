// Runs independent asynchronous jobs side by side on the main loop, at most `limit` at once.
#pragma once

#include <coroutine>
#include <exception>
#include <functional>
#include <vector>

#include "app/platform/task.h"

namespace gradeloom {

using Job = std::function<Task<void>()>;

// Starts the jobs in order, keeping at most `limit` running, and waits until all have ended.
// Gives each job's failure (or nothing) in the jobs' order; a failure does not stop the others.
Task<std::vector<std::exception_ptr>> inParallel(std::vector<Job> jobs, std::size_t limit);

}  // namespace gradeloom
