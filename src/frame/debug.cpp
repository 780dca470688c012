#include "zetmatrix/frame/debug.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>

zet::DiagnosticsState zet::g_diagnostics;

namespace {
thread_local ZetMessageSink t_sink = nullptr;
thread_local void* t_sinkContext = nullptr;
// Nesting depth of zet::QuietMessages on this thread: while positive, the thread prints nothing.
thread_local int t_quiet = 0;

// The settings are plain fields (ZetMatrixBase names them by reference), so every access here
// goes through an atomic view: threads that set them while others print do not race.
int loadInt(int& field) { return std::atomic_ref<int>(field).load(std::memory_order_relaxed); }
void storeInt(int& field, int value) { std::atomic_ref<int>(field).store(value, std::memory_order_relaxed); }
}  // namespace

int dbPrintf(int level, const char* format, ...) {
  const bool printed = loadInt(zet::g_diagnostics.level) >= level;
  // The usual case, a detail message below the level, returns before any thread-local lookup.
  if (!printed && level > 0) return 0;
  if (t_quiet > 0) return 0;
  const ZetMessageSink sink = t_sink;
  // A thread's sink hears its errors (level 0) whatever the process-wide level, so a host that
  // collects them never has to raise the level other threads print at.
  const bool heard = sink != nullptr && (printed || level <= 0);
  if (!printed && !heard) return 0;
  const int device = printed ? loadInt(zet::g_diagnostics.outputDevice) : 0;
  FILE* const file = std::atomic_ref<FILE*>(zet::g_diagnostics.file).load(std::memory_order_acquire);
  const bool toStdout = device == 1 || device == 3;
  const bool toFile = (device == 2 || device == 3) && file != nullptr;
  if (!toStdout && !toFile && !heard) return 0;
  if (format == nullptr) return 0;
  // Formatted on the stack, so threads that print at once do not share a buffer.
  char text[8192];
  va_list args;
  va_start(args, format);
  int n = vsnprintf(text, sizeof text, format, args);
  va_end(args);
  if (n < 0) return 0;
  if (heard) t_sink(level, text, t_sinkContext);
  if (toStdout) fputs(text, stdout);
  if (toFile) {
    fputs(text, file);
    fflush(file);
  }
  return n < static_cast<int>(sizeof text) ? n : static_cast<int>(sizeof text) - 1;
}

int zetGetGlobalDebugLevel() { return loadInt(zet::g_diagnostics.level); }
void zetSetGlobalDebugLevel(int level) { storeInt(zet::g_diagnostics.level, level); }
int zetGetGlobalDebugOutputDevice() { return loadInt(zet::g_diagnostics.outputDevice); }
void zetSetGlobalDebugOutputDevice(int device) { storeInt(zet::g_diagnostics.outputDevice, device); }
FILE* zetGetDebugFile() { return std::atomic_ref<FILE*>(zet::g_diagnostics.file).load(std::memory_order_acquire); }
void zetSetDebugFile(FILE* file) {
  std::atomic_ref<FILE*>(zet::g_diagnostics.file).store(file, std::memory_order_release);
}
void zetSetDebugMessageSink(ZetMessageSink sink, void* context) {
  t_sink = sink;
  t_sinkContext = context;
}

zet::QuietMessages::QuietMessages() { ++t_quiet; }
zet::QuietMessages::~QuietMessages() { --t_quiet; }
