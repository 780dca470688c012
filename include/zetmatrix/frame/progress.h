// Progress reporting of long operations.
//
// A host installs one process-wide callback. Long operations write a short description into
// globalProgressData.text and call matrixProgressDisplay(current, total) as often as they like;
// the throttle calls the host's callback only about a hundred times per operation: at its first
// call, whenever current has advanced by more than one percent of total since the last report,
// and when current reaches total. An operation is recognised as new when current falls below the
// last reported value or total changes.
// All state is process-wide and unguarded. Not thread-safe.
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

// Reports progress of the running operation; calls the callback when the throttle lets it through.
ZET_EXPORT void matrixProgressDisplay(int current, int total);

// Returns the throttle to its state at load time, so the next call begins a new operation.
ZET_EXPORT void zetResetProgressThrottle();
