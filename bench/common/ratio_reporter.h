// A console reporter that also remembers the median real time of every benchmark, so a benchmark
// program can print the ratio of each measurement to its baseline at the end of the run.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace zet_bench {

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.aggregate_name == "median" || (run.aggregate_name.empty() && !medians_.count(run.run_name.str())))
        medians_[run.run_name.str()] = run.GetAdjustedRealTime();
      for (const auto& [name, counter] : run.counters)
        if (run.aggregate_name == "median" || run.aggregate_name.empty()) counters_[run.run_name.str() + ":" + name] = counter.value;
    }
    ConsoleReporter::ReportRuns(runs);
  }

  double median(const std::string& name) const {
    auto it = medians_.find(name);
    return it == medians_.end() ? 0.0 : it->second;
  }
  double counter(const std::string& name, const std::string& key) const {
    auto it = counters_.find(name + ":" + key);
    return it == counters_.end() ? 0.0 : it->second;
  }

  // Prints "name: ratio baseline/name" (above 1 means faster than the baseline).
  void printSpeedup(const std::string& name, const std::string& baseline) const {
    const double t = median(name), b = median(baseline);
    if (t > 0 && b > 0) std::printf("speedup %-40s vs %-40s: %.2fx (median %.3g vs %.3g)\n", name.c_str(), baseline.c_str(), b / t, t, b);
  }

 private:
  std::map<std::string, double> medians_;
  std::map<std::string, double> counters_;
};

}  // namespace zet_bench
