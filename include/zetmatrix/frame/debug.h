// The library's one diagnostic output.
//
// dbPrintf formats into a process-wide buffer and writes the text to standard output and/or the
// open debug file, depending on the process-wide debug level and output device (static members of
// ZetMatrixBase: globalDebugLevel, globalDebugOutputDevice, fpMatrixErr).
//   device 0: nothing; 1: standard output; 2: debug file; 3: both.
//   A message of level L is written unless globalDebugLevel < L.
// Level 0 carries errors, 1 notable events, higher levels detail.
// Not thread-safe (no part of the library is).
#pragma once

#include <cstdio>

#include "zetmatrix/export.h"

// Returns the number of characters formatted (the text is cut at the buffer size, 8191 bytes).
ZET_EXPORT int dbPrintf(int level, const char* format, ...) ZET_PRINTF_FORMAT(2, 3);

// Accessors for the process-wide diagnostics state, usable without the matrix classes.
ZET_EXPORT int zetGetGlobalDebugLevel();
ZET_EXPORT void zetSetGlobalDebugLevel(int level);
ZET_EXPORT int zetGetGlobalDebugOutputDevice();
ZET_EXPORT void zetSetGlobalDebugOutputDevice(int device);
ZET_EXPORT FILE* zetGetDebugFile();
