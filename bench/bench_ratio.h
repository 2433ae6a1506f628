// What the benchmarks that time this system beside a peer share: the
// repetitions of both interleaved, and the times kept for their ratio.
#ifndef TALVENOR_BENCH_RATIO_H
#define TALVENOR_BENCH_RATIO_H

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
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

}  // namespace talvenor::bench

#endif
