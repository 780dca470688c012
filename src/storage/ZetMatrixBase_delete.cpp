// Deleting index vectors.
#include "storage/wide_index.h"
#include "zetmatrix/frame/debug.h"
#include "zetmatrix/storage/ZetMatrixBase.h"

using zet::WideIndexVector;

int ZetMatrixBase::deleteMatrixElement(int* indexVector, int length, int keepIfContinued) {
  if (length == 0 || indexVector == nullptr) return -2;
  ZetMatrixBaseInfo* info = getMatrixInfo();
  if (info == nullptr) return -2;
  if (info->getMemIsReadOnly()) return 0;
  const int code = existMatrixData(indexVector, length);
  if (code < 2) return code - 1;
  int position = info->getMatrixPtr()[length] + indexVector[length - 1];
  ZetMatrixBaseElement* e = _matrixData[position];
  if (code == 2) {
    if (keepIfContinued != 0) return 1;
    info->addToNumberOfWriteCounts(-e->_writeCount);
    e->_writeCount = 0;
    e->_value = 0;
    info->incrementNumberOfDeleteEvents();
    info->decrementNumberOfWriteElements();
    return 1;
  }
  // A written leaf: remove it, then every ancestor that is left without children and was never
  // written itself, up to the root.
  const int leafWriteCount = e->_writeCount;
  const int roots = getMaxNumberOfMatrices();
  bool isLeaf = true;
  for (int steps = 0; position >= roots && steps <= length; ++steps) {
    e = _matrixData[position];
    if (e->_offsetToElementInNextDimension != 0 || (!isLeaf && e->_writeCount > 0)) break;
    isLeaf = false;
    const int parent = position + e->_offsetToElementInPrevDimension;
    const int prevOffset = e->_offsetToPreviousElementInDimension;
    const int nextOffset = e->_offsetToNextElementInDimension;
    if (prevOffset != 0 && nextOffset != 0) {
      const int p = position + prevOffset, n = position + nextOffset;
      _matrixData[p]->_offsetToNextElementInDimension = n - p;
      _matrixData[n]->_offsetToPreviousElementInDimension = p - n;
      info->decrementNumberOfEndElements();
    } else if (nextOffset != 0) {
      const int n = position + nextOffset;
      _matrixData[n]->_offsetToPreviousElementInDimension = 0;
      _matrixData[parent]->_offsetToElementInNextDimension = n - parent;
      info->decrementNumberOfEndElements();
    } else if (prevOffset != 0) {
      _matrixData[position + prevOffset]->_offsetToNextElementInDimension = 0;
      info->decrementNumberOfEndElements();
    } else {
      // An only child: the parent becomes a leaf, so the number of leaves stays, unless the
      // parent is a root, which never counts as one.
      _matrixData[parent]->_offsetToElementInNextDimension = 0;
      if (parent < roots) info->decrementNumberOfEndElements();
    }
    releaseElementAt(position);
    info->decrementNumberOfMatrixElements();
    if (parent < roots) break;
    position = parent;
  }
  info->incrementNumberOfDeleteEvents();
  info->decrementNumberOfWriteElements();
  info->addToNumberOfWriteCounts(-leafWriteCount);
  return 1;
}

int ZetMatrixBase::deleteMatrixElement32(int* values, int count, int keepIfContinued) {
  ZetMatrixBaseInfo* info = getMatrixInfo();
  if (info == nullptr || info->getCoordinateDimension() != 2) {
    dbPrintf(0, "error from deleteMatrixElement32: illegal coordinate dimension. Please set to 2!\n");
    return 0;
  }
  if (values == nullptr || count < 1 || count > kZetMaxDim || info->getMaximalMatrixIndex() <= 0) return -2;
  WideIndexVector v = WideIndexVector::from32(values, count, info->getMaximalMatrixIndex());
  return deleteMatrixElement(v.data(), v.length(), keepIfContinued);
}

int ZetMatrixBase::deleteMatrixElement64(long long* values, int count, int keepIfContinued) {
  ZetMatrixBaseInfo* info = getMatrixInfo();
  if (info == nullptr || info->getCoordinateDimension() != 4) {
    dbPrintf(0, "error from deleteMatrixElement64: illegal coordinate dimension. Please set to 4!\n");
    return 0;
  }
  if (values == nullptr || count < 1 || count > kZetMaxDim || info->getMaximalMatrixIndex() <= 0) return -2;
  WideIndexVector v = WideIndexVector::from64(values, count, info->getMaximalMatrixIndex());
  return deleteMatrixElement(v.data(), v.length(), keepIfContinued);
}
