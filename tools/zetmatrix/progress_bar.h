// The progress bar of `learn` on standard error: files done of total, notes or bytes so far,
// elapsed time and time left. The library's progress callback moves it within a file; the learn
// loop moves it from file to file. Drawn only when standard error is a terminal and not silenced.
#pragma once

#include <chrono>
#include <string>

namespace zet_tool {

class ProgressBar {
 public:
  // Installs the library callback when the bar is shown; the destructor removes it.
  ProgressBar(bool enabled, int totalFiles, long long totalBytes, const char* unit);
  ~ProgressBar();
  ProgressBar(const ProgressBar&) = delete;
  ProgressBar& operator=(const ProgressBar&) = delete;

  bool enabled() const { return _enabled; }
  // A file begins (its size counts toward the estimate of the time left).
  void beginFile(long long fileBytes);
  // A file ended; `items` notes or bytes were learned from it.
  void endFile(long long items);
  // The fraction of the running file the library reports.
  void withinFile(double fraction);
  // Clears the bar's line.
  void finish();

 private:
  void draw(bool force);

  bool _enabled;
  int _totalFiles;
  int _filesDone = 0;
  long long _totalBytes;
  long long _bytesDone = 0;
  long long _fileBytes = 0;
  double _fraction = 0;
  long long _items = 0;
  std::string _unit;
  std::chrono::steady_clock::time_point _start;
  std::chrono::steady_clock::time_point _lastDraw;
};

}  // namespace zet_tool
