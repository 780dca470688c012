/*
 * Draws the learn progress bar on standard error and feeds it from two sides. The learn loop calls
 * beginFile and endFile, while the library's progress callback, installed by the constructor
 * through a file-scope pointer, calls withinFile. Progress is measured in bytes: finished files
 * count whole and the running file counts by the fraction reported. Redraws are limited to one per
 * 100 ms, except the final one, and a disabled bar does nothing.
 */
#include "progress_bar.h"

#include <unistd.h>

#include <cstdio>

#include <zetmatrix/zetmatrix.h>

namespace zet_tool {
namespace {

// Only an enabled bar sets this pointer, and its destructor clears it, so progress is ignored
// while no bar is shown.
ProgressBar* g_active = nullptr;  // the bar the library callback moves (one learn at a time)

void onLibraryProgress(progressCallBackData_tag* data) {
  // Reports without a positive total are dropped, so the division never sees zero.
  if (g_active == nullptr || data == nullptr || data->total <= 0) return;
  g_active->withinFile(static_cast<double>(data->current) / data->total);
}

std::string clock(double seconds) {
  const long s = static_cast<long>(seconds + 0.5);
  char text[32];
  std::snprintf(text, sizeof text, "%ld:%02ld", s / 60, s % 60);
  return text;
}

}  // namespace

// The bar is shown only when standard error is a terminal, so redirected output gets no
// carriage-return lines. A non-positive total becomes 1 to keep the division in draw defined.
ProgressBar::ProgressBar(bool enabled, int totalFiles, long long totalBytes, const char* unit)
    : _enabled(enabled && isatty(STDERR_FILENO) == 1),
      _totalFiles(totalFiles),
      _totalBytes(totalBytes > 0 ? totalBytes : 1),
      _unit(unit),
      _start(std::chrono::steady_clock::now()),
      _lastDraw(_start) {
  if (!_enabled) return;
  g_active = this;
  setMatrixProgressDisplayFunction(&onLibraryProgress);
}

ProgressBar::~ProgressBar() {
  if (!_enabled) return;
  setMatrixProgressDisplayFunction(nullptr);
  g_active = nullptr;
}

void ProgressBar::beginFile(long long fileBytes) {
  _fileBytes = fileBytes;
  _fraction = 0;
  draw(false);
}

void ProgressBar::endFile(long long items) {
  ++_filesDone;
  _bytesDone += _fileBytes;
  _fileBytes = 0;
  _fraction = 0;
  _items += items;
  // The last file forces a draw, so the bar shows completion despite the throttle.
  draw(_filesDone == _totalFiles);
}

void ProgressBar::withinFile(double fraction) {
  _fraction = fraction < 0 ? 0 : (fraction > 1 ? 1 : fraction);
  draw(false);
}

void ProgressBar::draw(bool force) {
  if (!_enabled) return;
  const auto now = std::chrono::steady_clock::now();
  if (!force && now - _lastDraw < std::chrono::milliseconds(100)) return;
  _lastDraw = now;
  const double elapsed = std::chrono::duration<double>(now - _start).count();
  // The fraction of all bytes done. For example, 300 of 1000 bytes finished plus half of a running
  // 200-byte file gives 0.4.
  const double done = (static_cast<double>(_bytesDone) + _fraction * static_cast<double>(_fileBytes)) /
                      static_cast<double>(_totalBytes);
  const int width = 30;
  const int filled = static_cast<int>(done * width);
  std::string bar(static_cast<size_t>(filled > width ? width : filled), '#');
  bar.resize(width, '.');
  // Time left extrapolates linearly once more than 1% is done: 0.4 done after 60 s leaves 90 s,
  // shown as 1:30.
  const std::string left = done > 0.01 ? clock(elapsed * (1 - done) / done) : "?";
  std::fprintf(stderr, "\r[%s] %d/%d files, %lld %s, %s elapsed, %s left ", bar.c_str(), _filesDone, _totalFiles,
               _items, _unit.c_str(), clock(elapsed).c_str(), left.c_str());
  std::fflush(stderr);
}

void ProgressBar::finish() {
  if (!_enabled) return;
  // Overwrites the line with 100 spaces and returns to its start, so later output begins on a
  // clean line.
  std::fprintf(stderr, "\r%*s\r", 100, "");
  std::fflush(stderr);
}

}  // namespace zet_tool
