#include "zetmatrix/frame/debug.h"

#include <cstdarg>
#include <cstdio>

#include "zetmatrix/storage/ZetMatrixBase.h"

// The process-wide diagnostics state. Level -1 silences everything, device 0 prints nothing.
int ZetMatrixBase::globalDebugLevel = 0;
int ZetMatrixBase::globalDebugOutputDevice = 0;
FILE* ZetMatrixBase::fpMatrixErr = nullptr;

namespace {
char g_debugBuffer[8192];
}

int dbPrintf(int level, const char* format, ...) {
  if (ZetMatrixBase::globalDebugLevel < level) return 0;
  const int device = ZetMatrixBase::globalDebugOutputDevice;
  const bool toStdout = device == 1 || device == 3;
  const bool toFile = (device == 2 || device == 3) && ZetMatrixBase::fpMatrixErr != nullptr;
  if (!toStdout && !toFile) return 0;
  if (format == nullptr) return 0;
  va_list args;
  va_start(args, format);
  int n = vsnprintf(g_debugBuffer, sizeof g_debugBuffer, format, args);
  va_end(args);
  if (n < 0) return 0;
  if (toStdout) fputs(g_debugBuffer, stdout);
  if (toFile) {
    fputs(g_debugBuffer, ZetMatrixBase::fpMatrixErr);
    fflush(ZetMatrixBase::fpMatrixErr);
  }
  return n < static_cast<int>(sizeof g_debugBuffer) ? n : static_cast<int>(sizeof g_debugBuffer) - 1;
}

int zetGetGlobalDebugLevel() { return ZetMatrixBase::globalDebugLevel; }
void zetSetGlobalDebugLevel(int level) { ZetMatrixBase::globalDebugLevel = level; }
int zetGetGlobalDebugOutputDevice() { return ZetMatrixBase::globalDebugOutputDevice; }
void zetSetGlobalDebugOutputDevice(int device) { ZetMatrixBase::globalDebugOutputDevice = device; }
FILE* zetGetDebugFile() { return ZetMatrixBase::fpMatrixErr; }
