// Running a program or a function in a child process and reading what it cost: exit code, wall
// time, CPU time and peak resident memory (from wait4), so that a benchmark can compare a separate
// process with work done in a forked copy of itself.
#pragma once

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

extern char** environ;

namespace zet_bench {

struct ChildCost {
  int exitCode = -1;  // -1: it could not be started or did not exit
  double wallSeconds = 0;
  double cpuSeconds = 0;
  double peakMegabytes = 0;  // the child's maximal resident set
};

inline ChildCost costOf(pid_t child, std::chrono::steady_clock::time_point start) {
  ChildCost cost;
  int status = 0;
  rusage usage{};
  if (wait4(child, &status, 0, &usage) != child) return cost;
  cost.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  cost.cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                    static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  cost.peakMegabytes = static_cast<double>(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
  cost.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return cost;
}

// Runs program with args (args[0] is the program), its output discarded.
inline ChildCost runProgram(std::vector<std::string> args) {
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t child = 0;
  const auto start = std::chrono::steady_clock::now();
  const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return {};
  return costOf(child, start);
}

// Initializes Google Benchmark with the repetitions of all benchmarks interleaved unless the
// command line chooses otherwise, so that a change in the machine's load falls on each alike.
inline void initializeInterleaved(int argc, char** argv) {
  static char interleave[] = "--benchmark_enable_random_interleaving=true";
  std::vector<char*> args(argv, argv + argc);
  bool chosen = false;
  for (int i = 1; i < argc; ++i) chosen = chosen || std::string(argv[i]).find("random_interleaving") != std::string::npos;
  if (!chosen) args.insert(args.begin() + 1, interleave);
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
}

// Runs work() in a forked copy of this process; its exit code is what work returns.
inline ChildCost runForked(const std::function<int()>& work) {
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = fork();
  if (child < 0) return {};
  if (child == 0) _exit(work());
  return costOf(child, start);
}

}  // namespace zet_bench
