// The checks before a write walk, inline for the write walk and for the learning pass, which
// counts a stored phrase where its existence test reached it. Include it where
// ZetMatrixBase::writeWalkAllowed is called.
#pragma once

#include <cstdint>
#include <limits>

#include "zetmatrix/frame/debug.h"
#include "zetmatrix/storage/ZetMatrixBase.h"

// Whether one more write fits the 32-bit counters of the submatrix of `info`. A write adds 1 to
// the submatrix's write events and write counts, at most 1 to its written elements, and 1 to the
// counters of the element written (at the medium level also to its writes with successor and
// without predecessor, each of which counts some of its writes). Every element's writeCount is
// part of the submatrix's numberOfWriteCounts, so the record's totals bound them all. False, with
// a message naming the counter, when one is at its largest value: the write is refused before the
// walk creates anything. For the single writes; learning checks a whole training run at once.
inline bool writeCountersHaveRoom(const ZetMatrixBaseInfo* info, const char* operation) {
  constexpr int kLargest = std::numeric_limits<int32_t>::max();
  const char* full = info->getNumberOfWriteCounts() >= kLargest   ? "numberOfWriteCounts"
                     : info->getNumberOfWriteEvents() >= kLargest ? "numberOfWriteEvents"
                     : info->getNumberOfWriteElements() >= kLargest ? "numberOfWriteElements"
                                                                     : nullptr;
  if (full == nullptr) return true;
  dbPrintf(0, "%s: refused: %s of submatrix %d is at its largest value %d\n", operation, full, info->getMatrixID(),
           kLargest);
  return false;
}

inline bool ZetMatrixBase::writeWalkAllowed(ZetMatrixBaseInfo* info, int start, int startDepth, const int* indexVector,
                                     int length) {
  if (info == nullptr || _matrixData == nullptr) return false;
  if (info->getMemIsReadOnly()) return false;
  if (length > info->getMaxDimOfMatrix()) {
    dbPrintf(0, "error: maximal dimension exceeded: %d\n", length);
    return false;
  }
  if (length < 0 || (length > 0 && indexVector == nullptr)) {
    dbPrintf(0, "writeMatrixData: error: illegal index vector (length %d)\n", length);
    return false;
  }
  if (startDepth < 0 || startDepth > length || (startDepth == 0 && start != _currentMatrixID) ||
      (startDepth > 0 && (!isValidPosition(start) || _matrixData[start] == nullptr))) {
    dbPrintf(0, "writeMatrixData: error: illegal start %d at depth %d\n", start, startDepth);
    return false;
  }
  return true;
}
