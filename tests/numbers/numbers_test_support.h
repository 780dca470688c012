// Helpers shared by the number-encoding tests.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "zetmatrix/frame/debug.h"
#include "zetmatrix/frame/memory.h"
#include "zetmatrix/numbers/numbers.h"

namespace zet_numbers_test {

// Runs `action` with the diagnostics on standard output at level 9 and returns what it printed.
template <typename Action>
std::string captureMessages(Action action) {
  zetSetGlobalDebugLevel(9);
  zetSetGlobalDebugOutputDevice(1);
  testing::internal::CaptureStdout();
  action();
  std::fflush(stdout);
  std::string text = testing::internal::GetCapturedStdout();
  zetSetGlobalDebugOutputDevice(0);
  zetSetGlobalDebugLevel(0);
  return text;
}

// A fresh temporary directory that is the working directory while the object lives.
class ScopedTempDirectory {
 public:
  ScopedTempDirectory() {
    char pattern[] = "/tmp/zet_numbers_XXXXXX";
    path_ = mkdtemp(pattern);
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(path_);
  }
  ~ScopedTempDirectory() {
    std::filesystem::current_path(previous_);
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
  std::filesystem::path previous_;
};

inline std::string readWholeFile(const std::filesystem::path& path) {
  std::string text;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
    std::fclose(f);
  }
  return text;
}

inline void writeWholeFile(const std::filesystem::path& path, const std::string& text) {
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fwrite(text.data(), 1, text.size(), f);
  std::fclose(f);
}

// The primes up to `limit` by a plain sieve: the reference the table is checked against.
inline std::vector<int> referencePrimes(int limit) {
  std::vector<char> composite(static_cast<size_t>(limit) + 1, 0);
  std::vector<int> primes;
  for (long long i = 2; i <= limit; ++i) {
    if (composite[i]) continue;
    primes.push_back(static_cast<int>(i));
    for (long long j = i * i; j <= limit; j += i) composite[j] = 1;
  }
  return primes;
}

// Code strings as the evaluators want them: mutable and NUL-terminated.
inline long long evaluate(long long (*evaluator)(char*, int, int*), std::string code, int* depth = nullptr) {
  int ignored = 0;
  return evaluator(code.data(), static_cast<int>(code.size()), depth != nullptr ? depth : &ignored);
}

// Every test starts from the same process-wide state.
class NumbersTest : public testing::Test {
 protected:
  void SetUp() override {
    deinitPrimes();
    setGlobalGocronParametersToDefaults();
    zetSetGlobalDebugOutputDevice(0);
  }
  void TearDown() override {
    deinitPrimes();
    setGlobalGocronParametersToDefaults();
  }
  static std::string freeString(char* text) {
    std::string copy = text != nullptr ? text : "(null)";
    s_Free(text);
    return copy;
  }
};

}  // namespace zet_numbers_test
