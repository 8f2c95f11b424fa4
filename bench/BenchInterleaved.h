#pragma once
// Project runs interleaved with their baselines: each round runs every case's
// project run and then its baseline, one iteration each, so that a drift of
// the machine (page cache, other builds) falls on both alike. After the last
// round the medians of both sides are printed side by side.
//
// The rounds default to 5; BENCH_ROUNDS in the environment sets another
// number. --benchmark_filter selects cases as usual ("category/").
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

struct InterleavedCase {
  std::string name;
  std::function<void(benchmark::State&)> project;
  std::function<void(benchmark::State&)> bare;  // empty: no baseline
};

inline int InterleavedRounds() {
  const char* text = std::getenv("BENCH_ROUNDS");
  const int rounds = text ? std::atoi(text) : 0;
  return rounds > 0 ? rounds : 5;
}

inline void RegisterInterleaved(const std::vector<InterleavedCase>& cases, int rounds) {
  for (int round = 1; round <= rounds; ++round) {
    for (const InterleavedCase& c : cases) {
      const std::string suffix = "/round:" + std::to_string(round);
      benchmark::RegisterBenchmark((c.name + "/project" + suffix).c_str(), c.project)
          ->Iterations(1)
          ->Unit(benchmark::kMillisecond);
      if (c.bare) {
        benchmark::RegisterBenchmark((c.name + "/bare" + suffix).c_str(), c.bare)
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond);
      }
    }
  }
}

// The console output, and each run's time and counters kept for the medians.
class InterleavedReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      const std::string name = run.benchmark_name();
      const std::size_t round = name.rfind("/round:");
      const std::string key = round == std::string::npos ? name : name.substr(0, round);
      times_[key].push_back(run.GetAdjustedRealTime());
      for (const auto& [counter, value] : run.counters) counters_[key][counter].push_back(value.value);
    }
  }

  void PrintMedians() const {
    std::printf("\nMedians of interleaved rounds (ms):\n");
    std::map<std::string, std::pair<double, double>> table;  // case -> project, bare
    for (const auto& [key, values] : times_) {
      const std::size_t slash = key.rfind('/');
      const std::string name = key.substr(0, slash);
      const bool bare = key.substr(slash + 1) == "bare";
      (bare ? table[name].second : table[name].first) = Median(values);
    }
    for (const auto& [name, pair] : table) {
      std::printf("  %-40s project %10.2f   bare %10.2f", name.c_str(), pair.first, pair.second);
      if (pair.second > 0) std::printf("   ratio %.2f", pair.first / pair.second);
      std::printf("\n");
    }
    for (const auto& [key, byCounter] : counters_) {
      for (const auto& [counter, values] : byCounter) {
        std::printf("  %-40s %s median %.1f\n", key.c_str(), counter.c_str(), Median(values));
      }
    }
  }

 private:
  static double Median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
  }

  std::map<std::string, std::vector<double>> times_;
  std::map<std::string, std::map<std::string, std::vector<double>>> counters_;
};

// main() of an interleaved benchmark: `registerCases(rounds)` registers them.
inline int RunInterleaved(int argc, char** argv, const std::function<void(int)>& registerCases) {
  benchmark::Initialize(&argc, argv);
  registerCases(InterleavedRounds());
  InterleavedReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintMedians();
  benchmark::Shutdown();
  return 0;
}
