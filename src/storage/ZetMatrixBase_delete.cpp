// Deleting index vectors.
#include "storage/internal/wide_index.h"
#include "zetmatrix/frame/debug.h"
#include "zetmatrix/storage/ZetMatrixBase.h"


// Returns -2 for bad arguments or no info record, 0 on a read-only matrix, existMatrixData's code
// minus one when that code is below 2, and 1 after a deletion. Code 2 leaves the element in the
// tree and clears only its write count and value, unless keepIfContinued asks for no change. The
// position is the per-length offset plus the last index.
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
  // Climbs from the leaf for at most length + 1 steps and stops at an element that still has
  // children or, above the leaf, one that was written. Unlinking one of several siblings drops one
  // counted leaf.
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
    // Roots are never released, so the climb ends once the removed element hung directly under
    // one.
    if (parent < roots) break;
    position = parent;
  }
  // Counted once per call, with the write count saved before the climb freed the leaf.
  info->incrementNumberOfDeleteEvents();
  info->decrementNumberOfWriteElements();
  info->addToNumberOfWriteCounts(-leafWriteCount);
  return 1;
}

namespace {
// zet::prepareWide fills the index vector; kReady deletes it, kWrongDimension returns 0 and any
// other status -2.
template <class T>
int deleteWide(ZetMatrixBase* m, T* values, int count, int keepIfContinued, const char* operation) {
  zet::WideIndexVector v;
  switch (zet::prepareWide(m->getMatrixInfo(), values, count, operation, &v)) {
    case zet::WideStatus::kReady: return m->deleteMatrixElement(v.data(), v.length(), keepIfContinued);
    case zet::WideStatus::kWrongDimension: return 0;
    default: return -2;
  }
}
}  // namespace

int ZetMatrixBase::deleteMatrixElement32(int* values, int count, int keepIfContinued) {
  return deleteWide(this, values, count, keepIfContinued, "deleteMatrixElement32");
}

int ZetMatrixBase::deleteMatrixElement64(long long* values, int count, int keepIfContinued) {
  return deleteWide(this, values, count, keepIfContinued, "deleteMatrixElement64");
}
