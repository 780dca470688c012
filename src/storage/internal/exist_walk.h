// The existence walk below an element, inline for the two hot callers that share it: the
// existence test of a whole vector and the learning pass, which continues a phrase from the
// element of its prefix. Include it where ZetMatrixBase::existBelow is called.
#pragma once

#include "storage/internal/tree_walk.h"
#include "zetmatrix/storage/ZetMatrixBase.h"

inline int ZetMatrixBase::existBelow(int start, const int* values, int count, int* fieldBegins, int* reached) {
  return zet::tree::existWalk<true>(_matrixData, getMatrixBlockSize(), start, values, count, fieldBegins, reached);
}
