// The two ways a subcommand fails: a usage error (exit code 2) and any other failure (exit code 1).
// Both carry the one line printed on standard error, which names the file and the reason.
#pragma once

#include <stdexcept>
#include <string>

namespace zet_tool {

constexpr int kExitSuccess = 0;
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

class ToolError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace zet_tool
