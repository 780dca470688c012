// Test support shared by the suites: captures everything dbPrintf prints to standard output while
// the object is alive (debug level and output device are set for the capture and restored after).
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "zetmatrix/frame/debug.h"

class CapturedOutput {
 public:
  explicit CapturedOutput(int level = 9)
      : level_(zetGetGlobalDebugLevel()), device_(zetGetGlobalDebugOutputDevice()) {
    zetSetGlobalDebugLevel(level);
    zetSetGlobalDebugOutputDevice(1);
    testing::internal::CaptureStdout();
  }
  CapturedOutput(const CapturedOutput&) = delete;
  CapturedOutput& operator=(const CapturedOutput&) = delete;
  ~CapturedOutput() { text(); }

  // What was printed; ends the capture and restores the previous level and device.
  std::string text() {
    if (!done_) {
      text_ = testing::internal::GetCapturedStdout();
      done_ = true;
      zetSetGlobalDebugLevel(level_);
      zetSetGlobalDebugOutputDevice(device_);
    }
    return text_;
  }
  std::string take() { return text(); }

 private:
  int level_, device_;
  bool done_ = false;
  std::string text_;
};
