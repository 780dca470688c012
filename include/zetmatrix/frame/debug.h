// The library's one diagnostic output.
//
// dbPrintf formats into a process-wide buffer and writes the text to standard output and/or the
// open debug file, depending on the process-wide debug level and output device. The state lives
// here, below every matrix class; ZetMatrixBase names its three fields as its static members
// globalDebugLevel, globalDebugOutputDevice and fpMatrixErr (references to them).
//   device 0: nothing; 1: standard output; 2: debug file; 3: both.
//   A message of level L is written unless globalDebugLevel < L.
// Level 0 carries errors, 1 notable events, higher levels detail.
// Not thread-safe (no part of the library is).
#pragma once

#include <cstdio>

#include "zetmatrix/export.h"

namespace zet {
// The process-wide diagnostics state. Level -1 silences everything, device 0 prints nothing.
struct DiagnosticsState {
  int level = 0;
  int outputDevice = 0;
  FILE* file = nullptr;  // the open debug file, or null
};
ZET_EXPORT extern DiagnosticsState g_diagnostics;
}  // namespace zet

// Returns the number of characters formatted (the text is cut at the buffer size, 8191 bytes).
ZET_EXPORT int dbPrintf(int level, const char* format, ...) ZET_PRINTF_FORMAT(2, 3);

// Accessors for the process-wide diagnostics state, usable without the matrix classes.
ZET_EXPORT int zetGetGlobalDebugLevel();
ZET_EXPORT void zetSetGlobalDebugLevel(int level);
ZET_EXPORT int zetGetGlobalDebugOutputDevice();
ZET_EXPORT void zetSetGlobalDebugOutputDevice(int device);
ZET_EXPORT FILE* zetGetDebugFile();
