// The ways a host operation fails: a usage error (a bad argument or option; the tool's exit code 2),
// a file that is missing, unreadable or cannot be written (FileError), and any other failure
// (ToolError; the tool's exit code 1). Each carries one line that names the file and the reason.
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

// A file or folder that is not there, cannot be opened or read, or cannot be written.
class FileError : public ToolError {
 public:
  using ToolError::ToolError;
};

class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace zet_tool
