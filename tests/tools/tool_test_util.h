// Running the zetmatrix binary from tests: exit code, standard output and standard error.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace tool_test {

// exitCode is -1 when the process did not exit normally.
struct ToolRun {
  int exitCode;
  std::string out, err;
};

inline std::string fixture(const std::string& name) { return std::string(ZET_TEST_DATA_DIR) + "/tools/" + name; }

// An unreadable or missing file yields an empty string.
inline std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// Each single quote becomes '\'' inside single quotes, so "it's" becomes 'it'\''s' for the shell.
inline std::string quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// Runs `zetmatrix ARGS` with standard output and error captured in files of `dir`.
inline ToolRun zetmatrix(const std::string& dir, const std::vector<std::string>& args) {
  std::string command = quote(ZET_TOOL_PATH);
  for (const std::string& a : args) command += " " + quote(a);
  // Every run in the same directory overwrites these capture files, so runs sharing a directory
  // must not overlap.
  const std::string out = dir + "/.stdout", err = dir + "/.stderr";
  command += " >" + quote(out) + " 2>" + quote(err);
  const int status = std::system(command.c_str());
  // WIFEXITED rules out termination by a signal before WEXITSTATUS is read.
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, readFile(out), readFile(err)};
}

// Only newline characters are counted, so a final line without one is not counted.
inline int lines(const std::string& text) {
  int n = 0;
  for (char c : text) n += c == '\n';
  return n;
}

class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "zet_tool_test_XXXXXX").string();
    // When mkdtemp fails, _path stays empty and file() yields paths at the root.
    if (mkdtemp(pattern.data()) != nullptr) _path = pattern;
  }
  ~TempDir() {
    std::error_code ignored;
    // The error_code overload keeps the destructor from throwing.
    std::filesystem::remove_all(_path, ignored);
  }
  std::string file(const std::string& name) const { return _path + "/" + name; }
  const std::string& path() const { return _path; }

 private:
  std::string _path;
};

}  // namespace tool_test
