// Progress reporting of long operations.
//
// A host installs one process-wide callback. Long operations describe themselves with
// zetSetProgressText and call matrixProgressDisplay(current, total) as often as they like; the
// throttle calls the host's callback only about a hundred times per operation: at its first call,
// whenever current has advanced by more than one percent of total since the last report, and when
// current reaches total. An operation is recognised as new when current falls below the last
// reported value or total changes.
// The callback and the record are process settings: one for the whole process. The throttle and
// the description belong to the calling thread, so operations on several threads report side by
// side; each report fills the record and calls the callback under one lock (the callback may be
// called from any thread that runs a long operation, one call at a time). Set the callback
// before other threads start reporting.
#pragma once

#include "zetmatrix/export.h"

// The record handed to the progress callback. The library owns it; the callback may read it
// during the call.
struct progressCallBackData_tag {
  char text[80];  // zero-terminated description of the running operation (at most 79 characters)
  int current;    // progress so far
  int total;      // progress at completion
};

typedef void (*ZetProgressCallBackFunction)(progressCallBackData_tag* data);

ZET_EXPORT extern progressCallBackData_tag globalProgressData;
ZET_EXPORT extern ZetProgressCallBackFunction updateProgressBarCallBackFunction;

// Stores the host's callback; null switches progress reporting off.
ZET_EXPORT void setMatrixProgressDisplayFunction(ZetProgressCallBackFunction callback);

// Describes this thread's running operation (printf-style, cut at 79 characters); the next report
// of this thread puts the text into globalProgressData.text.
ZET_EXPORT void zetSetProgressText(const char* format, ...) ZET_PRINTF_FORMAT(1, 2);

// Reports progress of the running operation; calls the callback when the throttle lets it through.
ZET_EXPORT void matrixProgressDisplay(int current, int total);

// Returns this thread's throttle to its state at load time, so its next call begins a new operation.
ZET_EXPORT void zetResetProgressThrottle();
