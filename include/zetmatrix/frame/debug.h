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

// A host that wants the library's own words for what it refused (to show them in its message)
// installs a sink: every message that passes the debug level is also handed to it, whatever the
// output device, on the thread that installed it (each thread has its own sink). Null removes it.
using ZetMessageSink = void (*)(int level, const char* text, void* context);
ZET_EXPORT void zetSetDebugMessageSink(ZetMessageSink sink, void* context);
