// What the benchmarks that time this system beside a peer share: the
// repetitions of both interleaved, and the times kept for their ratio.
#ifndef TALVENOR_BENCH_RATIO_H
#define TALVENOR_BENCH_RATIO_H

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <map>
#include <string>
#include <type_traits>
#include <vector>

namespace talvenor::bench {

// Keeps the time of every run beside printing it: the median of the
// repetitions, else the last run.
class TimesReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run> &runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run &run : runs) {
      if (run.error_occurred) continue;
      const std::string &name = run.run_name.function_name;
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
        medians_[name] = run.GetAdjustedRealTime();
      else if (run.run_type == Run::RT_Iteration)
        times_[name] = run.GetAdjustedRealTime();
    }
  }
  // The time of a benchmark by its name; 0 when it did not run.
  double timeOf(const std::string &name) const {
    for (const auto *times : {&medians_, &times_})
      if (const auto found = times->find(name); found != times->end()) return found->second;
    return 0;
  }

 private:
  std::map<std::string, double> medians_, times_;
};

// The machine's load changes while the benchmarks run: the repetitions of
// both sides are interleaved at random, unless the caller says otherwise.
// The arguments end with a null pointer, as main's do.
inline std::vector<char *> withInterleaving(int argc, char **argv) {
  static char interleave[] = "--benchmark_enable_random_interleaving=true";
  std::vector<char *> args(argv, argv + argc);
  const bool given = std::any_of(argv, argv + argc, [](const char *a) {
    return std::strncmp(a, interleave, std::strlen("--benchmark_enable_random_interleaving")) == 0;
  });
  if (!given) args.insert(args.begin() + 1, interleave);
  args.push_back(nullptr);
  return args;
}

// Both sides in turn, round after round, each timed on its own: the ratio of
// their fastest rounds holds on a machine whose load comes and goes. The
// counters give each side's fastest round (`<name>_us`, or `_ms` with a
// millisecond unit) and the ratio, ours over the peer's.
template <typename Unit = std::micro, typename Ours, typename Peer>
void fastestRoundsRatio(benchmark::State &state, const std::string &peer, Ours ours, Peer theirs) {
  using Clock = std::chrono::steady_clock;
  double fastest[2] = {1e30, 1e30};
  for (auto _ : state) {
    for (int side = 0; side < 2; ++side) {
      const Clock::time_point start = Clock::now();
      if (side == 0)
        ours();
      else
        theirs();
      fastest[side] = std::min(fastest[side], std::chrono::duration<double, Unit>(Clock::now() - start).count());
    }
  }
  const std::string unit = std::is_same_v<Unit, std::milli> ? "_ms" : "_us";
  state.counters["talvenor" + unit] = fastest[0];
  state.counters[peer + unit] = fastest[1];
  state.counters["ratio"] = fastest[0] / fastest[1];
}

}  // namespace talvenor::bench

#endif
