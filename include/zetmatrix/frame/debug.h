// The library's one diagnostic output.
//
// dbPrintf formats a message and writes it to standard output and/or the open debug file,
// depending on the debug level and output device. These three settings are process settings: one
// level, one device and one debug file for the whole process, whichever matrix or thread sets
// them (every matrix writes its own settings here when it is created, loaded or switched on or
// off). ZetMatrixBase names them as its static members globalDebugLevel, globalDebugOutputDevice
// and fpMatrixErr (references to the fields below). Reading and setting the level and device is
// safe from any thread; opening or closing the debug file (setMatrixDebugOn with device 2 or 3,
// setMatrixDebugOff, deleting a matrix) must not overlap with other threads' work.
//   device 0: nothing; 1: standard output; 2: debug file; 3: both.
//   A message of level L is written unless globalDebugLevel < L.
// Level 0 carries errors, 1 notable events, higher levels detail.
// Per thread: the message sink and zet::QuietMessages.
#pragma once

#include <cstdio>

#include "zetmatrix/export.h"

namespace zet {
// The process-wide diagnostics state. Level -1 silences everything, device 0 prints nothing.
// Accessed through the functions below (atomically); a host that writes the fields directly must
// not do so while other threads run.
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
ZET_EXPORT void zetSetDebugFile(FILE* file);

// A host that wants the library's own words for what it refused (to show them in its message)
// installs a sink: every message that passes the debug level, and every error (level 0) even
// below it, is also handed to it, whatever the output device, on the thread that installed it
// (each thread has its own sink). Null removes it.
using ZetMessageSink = void (*)(int level, const char* text, void* context);
ZET_EXPORT void zetSetDebugMessageSink(ZetMessageSink sink, void* context);

namespace zet {
// While one lives, the library prints nothing from this thread and hands its sink nothing (other
// threads print as before): for work whose messages were already given once.
class ZET_EXPORT QuietMessages {
 public:
  QuietMessages();
  ~QuietMessages();
  QuietMessages(const QuietMessages&) = delete;
  QuietMessages& operator=(const QuietMessages&) = delete;
};
}  // namespace zet
