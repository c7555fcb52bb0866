// What the benchmarks that draw real GTK widgets share: letting GTK process what changed, and
// a main that starts GTK before the benchmarks run (then runs `after`, for summaries).
#pragma once

#include <benchmark/benchmark.h>
#include <gtkmm.h>

#include <functional>

namespace gradeloom::bench {

inline void settle() {
  while (Gtk::Main::events_pending()) Gtk::Main::iteration(false);
}

inline int runWithGtk(int argc, char** argv, const std::function<void()>& after = {}) {
  Gtk::Main gtk(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (after) after();
  return 0;
}

}  // namespace gradeloom::bench
