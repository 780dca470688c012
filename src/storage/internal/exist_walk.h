// The existence walk below an element, inline for the two hot callers that share it: the
// existence test of a whole vector and the learning pass, which continues a phrase from the
// element of its prefix. Include it where ZetMatrixBase::existBelow is called.
#pragma once

#include "zetmatrix/frame/debug.h"
#include "zetmatrix/storage/ZetMatrixBase.h"

inline int ZetMatrixBase::existBelow(int start, const int* values, int count, int* fieldBegins, int* reached) {
  const long long blockSize = getMatrixBlockSize();
  long long cur = start;
  for (int i = 0; i < count; ++i) {
    const ZetMatrixBaseElement* e = _matrixData[cur];
    if (e->_offsetToElementInNextDimension == 0) return -1;
    const long long first = cur + e->_offsetToElementInNextDimension;
    if (first < 0) {
      dbPrintf(0, "error in existMatrixData: illegal addressOfFirstElement (offset to _matrixData:) %d\n",
               static_cast<int>(first));
      return -3;
    }
    if (first >= blockSize) {
      dbPrintf(0, "error in existMatrixData: illegal addressOfFirstElement (offset to _matrixData + blocksize:) %d\n",
               static_cast<int>(first - blockSize));
      return -4;
    }
    const ZetMatrixBaseElement* firstElement = _matrixData[first];
    if (firstElement == nullptr) {
      dbPrintf(0, "error in existMatrixData: illegal *addressOfFirstElement (NULL pointer) %d\n", static_cast<int>(first));
      return -5;
    }
    const long long fieldBegin = first - firstElement->_indexInDimension;
    if (fieldBegins != nullptr) fieldBegins[i] = static_cast<int>(fieldBegin);
    const long long target = fieldBegin + values[i];
    if (target < 0 || target >= blockSize) return -2;
    const ZetMatrixBaseElement* t = _matrixData[target];
    if (t == nullptr) return 0;
    const long long targetParent = t->_offsetToElementInPrevDimension ? target + t->_offsetToElementInPrevDimension : -1;
    const long long firstParent =
        firstElement->_offsetToElementInPrevDimension ? first + firstElement->_offsetToElementInPrevDimension : -1;
    if (targetParent != firstParent) return -1;
    cur = target;
  }
  *reached = static_cast<int>(cur);
  const ZetMatrixBaseElement* e = _matrixData[cur];
  if (e->_offsetToElementInNextDimension == 0) return 3;
  if (e->_writeCount > 0) return 2;
  if (e->_writeCount == 0) return 1;
  dbPrintf(0, "error in existMatrixData: unexpected writeCount: %d\n", e->_writeCount);
  return -5;
}
