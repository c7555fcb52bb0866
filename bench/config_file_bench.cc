// Reading and writing the shared grading file must stay linear in its number of entries: one
// oversized file in a course's Files area must not freeze every copy that opens the course.
// Figures are per entry, so a linear cost gives the same time per entry at every size (compare
// the rows of one run; the BigO fit says the same). Reconciling the pending changes with a
// fresh copy is measured the same way.
#include <benchmark/benchmark.h>

#include <string>

#include "app/state/config/config_file.h"
#include "app/state/sync/config_merge.h"

namespace gradeloom {
namespace {

ConfigFile configWith(int entries) {
  ConfigFile config;
  for (int i = 0; i < entries; ++i) {
    std::string id = std::to_string(100000 + i);
    config.students.set(UserId(id), StudentGrading(UserId(id), i % 3 ? std::optional<UserId>("2411")
                                                                     : std::nullopt));
  }
  return config;
}

void BM_ReadConfigFile(benchmark::State& state) {
  const int entries = static_cast<int>(state.range(0));
  std::string text = compactJson(configWith(entries).toJson());
  for (auto _ : state) benchmark::DoNotOptimize(ConfigFile::fromText(text).students.size());
  state.SetComplexityN(entries);
  state.SetItemsProcessed(state.iterations() * entries);
  state.counters["MB"] = static_cast<double>(text.size()) / 1e6;
}
BENCHMARK(BM_ReadConfigFile)
    ->RangeMultiplier(4)
    ->Range(6250, 100000)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

void BM_WriteConfigFile(benchmark::State& state) {
  const int entries = static_cast<int>(state.range(0));
  ConfigFile config = configWith(entries);
  for (auto _ : state) benchmark::DoNotOptimize(compactJson(config.toJson()).size());
  state.SetComplexityN(entries);
  state.SetItemsProcessed(state.iterations() * entries);
}
BENCHMARK(BM_WriteConfigFile)
    ->RangeMultiplier(4)
    ->Range(6250, 100000)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

// A tenth of the entries changed here and pending, against a fresh copy from the server.
void BM_ReconcilePending(benchmark::State& state) {
  const int entries = static_cast<int>(state.range(0));
  ConfigFile server = configWith(entries);
  PendingChanges pending;
  ConfigFile shown = server;
  for (int i = 0; i < entries; i += 10) {
    std::string id = std::to_string(100000 + i);
    applyChange(shown, pending.record(shown, id, StudentGrading(UserId(id), "2412")));
  }
  for (auto _ : state) {
    PendingChanges copy = pending;
    benchmark::DoNotOptimize(copy.reconcile(server, 0).students.size());
  }
  state.SetComplexityN(entries);
  state.SetItemsProcessed(state.iterations() * entries);
}
BENCHMARK(BM_ReconcilePending)
    ->RangeMultiplier(4)
    ->Range(6250, 100000)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace gradeloom

BENCHMARK_MAIN();
