// The checks before a write walk, inline for the write walk and for the learning pass, which
// counts a stored phrase where its existence test reached it. Include it where
// ZetMatrixBase::writeWalkAllowed is called.
#pragma once

#include "zetmatrix/frame/debug.h"
#include "zetmatrix/storage/ZetMatrixBase.h"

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
