#include "zetmatrix/frame/debug.h"

#include <cstdarg>
#include <cstdio>

zet::DiagnosticsState zet::g_diagnostics;

namespace {
char g_debugBuffer[8192];
thread_local ZetMessageSink t_sink = nullptr;
thread_local void* t_sinkContext = nullptr;
}  // namespace

int dbPrintf(int level, const char* format, ...) {
  if (zet::g_diagnostics.level < level) return 0;
  const int device = zet::g_diagnostics.outputDevice;
  const bool toStdout = device == 1 || device == 3;
  const bool toFile = (device == 2 || device == 3) && zet::g_diagnostics.file != nullptr;
  const ZetMessageSink sink = t_sink;
  if (!toStdout && !toFile && sink == nullptr) return 0;
  if (format == nullptr) return 0;
  va_list args;
  va_start(args, format);
  int n = vsnprintf(g_debugBuffer, sizeof g_debugBuffer, format, args);
  va_end(args);
  if (n < 0) return 0;
  if (sink != nullptr) sink(level, g_debugBuffer, t_sinkContext);
  if (toStdout) fputs(g_debugBuffer, stdout);
  if (toFile) {
    fputs(g_debugBuffer, zet::g_diagnostics.file);
    fflush(zet::g_diagnostics.file);
  }
  return n < static_cast<int>(sizeof g_debugBuffer) ? n : static_cast<int>(sizeof g_debugBuffer) - 1;
}

int zetGetGlobalDebugLevel() { return zet::g_diagnostics.level; }
void zetSetGlobalDebugLevel(int level) { zet::g_diagnostics.level = level; }
int zetGetGlobalDebugOutputDevice() { return zet::g_diagnostics.outputDevice; }
void zetSetGlobalDebugOutputDevice(int device) { zet::g_diagnostics.outputDevice = device; }
FILE* zetGetDebugFile() { return zet::g_diagnostics.file; }
void zetSetDebugMessageSink(ZetMessageSink sink, void* context) {
  t_sink = sink;
  t_sinkContext = context;
}
