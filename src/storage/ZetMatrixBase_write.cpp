// Writing index vectors: the walk down the path and the insertion of new field members.
#include <cstdlib>

#include "storage/wide_index.h"
#include "zetmatrix/frame/debug.h"
#include "zetmatrix/storage/ZetMatrixBase.h"

using zet::WideIndexVector;

bool ZetMatrixBase::writePath(int* indexVector, int length, int* last) {
  return writePathFrom(_currentMatrixID, 0, indexVector, length, last);
}

bool ZetMatrixBase::writePathFrom(int start, int startDepth, int* indexVector, int length, int* last) {
  ZetMatrixBaseInfo* info = getMatrixInfo();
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
  const int method = info->getMemorySearchMethod();
  const int maxIndex = info->getMaximalMatrixIndex();
  const int roots = getMaxNumberOfMatrices();
  if (startDepth < 0 || startDepth > length || (startDepth == 0 && start != _currentMatrixID) ||
      (startDepth > 0 && (!isValidPosition(start) || _matrixData[start] == nullptr))) {
    dbPrintf(0, "writeMatrixData: error: illegal start %d at depth %d\n", start, startDepth);
    return false;
  }
  int cur = start;
  if (_matrixData[cur] == nullptr && allocateElementAt(cur, false) == nullptr) return false;

  for (int i = startDepth; i < length; ++i) {
    const int v = indexVector[i];
    const long long magnitude = v < 0 ? -static_cast<long long>(v) : v;
    if (magnitude > maxIndex) {
      dbPrintf(0, "writeMatrixData: error: max matrix Index %d exceeded:  %lld\n", maxIndex, magnitude);
      dbPrintf(0, "please increase this value (setMaximalMatrixIndex())\n");
      return false;
    }
    ZetMatrixBaseElement* e = _matrixData[cur];
    if (e->_offsetToElementInNextDimension == 0) {
      // New dimension: the first member opens a field whose base is pos - v.
      const int pos = findNearestFreeMatrixElement(method);
      if (pos < 0) return false;
      insertFirstMatrixElementInNewDimension(pos, v, cur);
      cur = pos;
    } else {
      int first = cur + e->_offsetToElementInNextDimension;
      int fieldBegin = first - _matrixData[first]->_indexInDimension;
      long long target = static_cast<long long>(fieldBegin) + v;
      const int blockSize = getMatrixBlockSize();
      int firstMember = first, lastMember = first;
      if (target >= blockSize || target < roots) {
        const int n = getNumberOfItemsAndFirstLastElementsInSameDimension(first, &firstMember, &lastMember);
        if (n <= 0) return false;
        // A field spans fewer positions than the largest block holds; an index that far from the
        // field's base can never be placed.
        if (target >= 2LL * kZetMaximalBlockSize || target <= -static_cast<long long>(kZetMaximalBlockSize)) {
          dbPrintf(0, "writeMatrixData: error: index %d cannot be placed in the block\n", v);
          return false;
        }
        int t = static_cast<int>(target);
        if (moveFieldToFreePosition(method, &fieldBegin, &t, n, &firstMember, &lastMember, 1) == 0) {
          if (target < roots) {
            dbPrintf(0, "moving own field to the right failed..\n");
            return false;
          }
          dbPrintf(1, "Moving own field to the left failed..now expandig...\n");
          if (!expandMatrixBlock(t)) {
            dbPrintf(0, "expanding matrix failed..\n");
            return false;
          }
        }
        target = t;
      } else if (ZetMatrixBaseElement* occupant = _matrixData[target]; occupant != nullptr) {
        const int occupantParent = parentOf(static_cast<int>(target));
        if (occupantParent == cur) {
          if (occupant->_indexInDimension != v) {
            dbPrintf(0, "Das sollte nicht passieren!\n");
            return false;
          }
          cur = static_cast<int>(target);
          goto dimensionDone;
        }
        int otherFirst = 0, otherLast = 0;
        const int nOther =
            getNumberOfItemsAndFirstLastElementsInSameDimension(static_cast<int>(target), &otherFirst, &otherLast);
        const int nOwn = getNumberOfItemsAndFirstLastElementsInSameDimension(first, &firstMember, &lastMember);
        if (nOther <= 0 || nOwn <= 0) return false;
        int t = static_cast<int>(target);
        if (nOther < nOwn && t >= roots && occupantParent >= 0) {
          int otherBegin = otherFirst - _matrixData[otherFirst]->_indexInDimension;
          // The occupying field may be the one that holds the current element itself (its
          // siblings); then the current element moves with it.
          const bool curMovesAlong = cur >= roots && parentOf(cur) == occupantParent;
          const int offset = moveFieldToFreePosition(method, &otherBegin, &t, nOther, &otherFirst, &otherLast, 0);
          if (offset == 0) {
            dbPrintf(0, "error from WriteData: MoveFieldWithoutIndex failed\n");
            return false;
          }
          if (curMovesAlong) cur += offset;
        } else if (moveFieldToFreePosition(method, &fieldBegin, &t, nOwn, &firstMember, &lastMember, 1) == 0) {
          dbPrintf(0, "error from WriteData: MoveFieldWithNewIndex failed\n");
          return false;
        }
        target = t;
      }
      // The own field may have moved: find its first member through the parent again.
      first = cur + _matrixData[cur]->_offsetToElementInNextDimension;
      if (!insertMatrixElementInExistingDimension(static_cast<int>(target), v, first)) return false;
      first = cur + _matrixData[cur]->_offsetToElementInNextDimension;
      fieldBegin = first - _matrixData[first]->_indexInDimension;
      cur = fieldBegin + v;
      if (cur < 0) {
        dbPrintf(0, "hier ist der Fehler2");
        return false;
      }
    }
  dimensionDone:
    if (cur > getMatrixStackPointer()) _matrixFileHeader->setMaximalStack(cur);
    if (!info->checkMatrixDimension(i)) return false;
    info->updateMatrixIndexInfo(i, v);
  }
  if (getMatrixStackPointer() < cur)
    dbPrintf(0, "writeMatrixData error: lastelement (%d) > stackPtr (%d)\n", cur, getMatrixStackPointer());
  *last = cur;
  return true;
}

int ZetMatrixBase::writeMatrixData(int* indexVector, int length, long long value) {
  int position = -1;
  if (!writePath(indexVector, length, &position)) return 0;
  ZetMatrixBaseElement* e = _matrixData[position];
  ZetMatrixBaseInfo* info = getMatrixInfo();
  e->_value = value;
  e->_writeCount += 1;
  info->incrementNumberOfWriteEvents();
  info->incrementNumberOfWriteCounts();
  if (e->_writeCount == 1) info->incrementNumberOfWriteElements();
  return 1;
}

int ZetMatrixBase::writeMatrixElement(int* indexVector, int length, long long value) {
  return writeMatrixData(indexVector, length, value);
}

int ZetMatrixBase::writeMatrixElement32(int* values, int count, long long value) {
  ZetMatrixBaseInfo* info = getMatrixInfo();
  if (info == nullptr || info->getCoordinateDimension() != 2) {
    dbPrintf(0, "error from writeMatrixElement32: illegal coordinate dimension. Please set to 2!\n");
    return 0;
  }
  if (count < 0 || count > kZetMaxDim || (count > 0 && values == nullptr) || info->getMaximalMatrixIndex() <= 0) {
    dbPrintf(0, "error from writeMatrixElement32: illegal values (count %d)\n", count);
    return 0;
  }
  WideIndexVector v = WideIndexVector::from32(values, count, info->getMaximalMatrixIndex());
  return writeMatrixData(v.data(), v.length(), value);
}

int ZetMatrixBase::writeMatrixElement64(long long* values, int count, long long value) {
  ZetMatrixBaseInfo* info = getMatrixInfo();
  if (info == nullptr || info->getCoordinateDimension() != 4) {
    dbPrintf(0, "error from writeMatrixElement64: illegal coordinate dimension. Please set to 4!\n");
    return 0;
  }
  if (count < 0 || count > kZetMaxDim || (count > 0 && values == nullptr) || info->getMaximalMatrixIndex() <= 0) {
    dbPrintf(0, "error from writeMatrixElement64: illegal values (count %d)\n", count);
    return 0;
  }
  WideIndexVector v = WideIndexVector::from64(values, count, info->getMaximalMatrixIndex());
  return writeMatrixData(v.data(), v.length(), value);
}

int ZetMatrixBase::insertFirstMatrixElementInNewDimension(int position, int index, int parent) {
  const int blockSize = getMatrixBlockSize();
  if (_matrixData == nullptr || position < getMaxNumberOfMatrices() || position >= blockSize || parent < 0 ||
      parent >= blockSize || _matrixData[parent] == nullptr || position == parent) {
    dbPrintf(0, "insertFirstMatrixElementInNewDimension: illegal position %d or parent %d\n", position, parent);
    return 0;
  }
  ZetMatrixBaseElement* e = _matrixData[position];
  if (e == nullptr) {
    e = allocateElementAt(position, true);
    if (e == nullptr) return 0;
  }
  e->_indexInDimension = index;
  e->_offsetToElementInNextDimension = 0;
  e->_offsetToNextElementInDimension = 0;
  e->_offsetToPreviousElementInDimension = 0;
  e->_writeCount = 0;
  e->_offsetToElementInPrevDimension = parent - position;
  _matrixData[parent]->_offsetToElementInNextDimension = position - parent;
  // A non-root parent stops being a leaf while the new element becomes one; a root is no leaf.
  if (parent < getMaxNumberOfMatrices()) getMatrixInfo()->incrementNumberOfEndElements();
  return 1;
}

int ZetMatrixBase::insertMatrixElementInExistingDimension(int position, int index, int member) {
  const int blockSize = getMatrixBlockSize();
  if (_matrixData == nullptr || member < 0 || member >= blockSize || _matrixData[member] == nullptr ||
      position < getMaxNumberOfMatrices() || position >= blockSize) {
    dbPrintf(0, "insertMatrixElementInExistingDimension: illegal position %d or member %d\n", position, member);
    return 0;
  }
  const int first = getFirstMatrixElementInDimension(member);
  const int last = getLastMatrixElementInDimension(member);
  ZetMatrixBaseElement* firstElement = _matrixData[first];
  const int parent = first + firstElement->_offsetToElementInPrevDimension;
  if (firstElement->_offsetToElementInPrevDimension == 0 || parent < 0 || parent >= blockSize ||
      _matrixData[parent] == nullptr) {
    dbPrintf(0, "internal error: unexpected offsetToElementInPrevDimension");
    return 0;
  }
  if (_matrixData[position] != nullptr) {
    dbPrintf(0, "Cannot insert element to an occupied index\n");
    return 0;
  }
  ZetMatrixBaseElement* e = allocateElementAt(position, true);
  if (e == nullptr) return 0;
  getMatrixInfo()->incrementNumberOfEndElements();
  e->_indexInDimension = index;
  e->_offsetToElementInPrevDimension = parent - position;

  if (position < first) {
    e->_offsetToNextElementInDimension = first - position;
    e->_offsetToPreviousElementInDimension = 0;
    firstElement->_offsetToPreviousElementInDimension = position - first;
    _matrixData[parent]->_offsetToElementInNextDimension = position - parent;
    if (e->_offsetToNextElementInDimension <= 0) {
      dbPrintf(0, "Hier ist des Pudels Kern 1\n");
      return 0;
    }
  } else if (position > last) {
    ZetMatrixBaseElement* lastElement = _matrixData[last];
    e->_offsetToPreviousElementInDimension = last - position;
    e->_offsetToNextElementInDimension = 0;
    lastElement->_offsetToNextElementInDimension = position - last;
    if (lastElement->_offsetToNextElementInDimension <= 0) {
      dbPrintf(0, "Hier ist des Pudels Kern 2\n");
      return 0;
    }
  } else {
    // Walk back from the last member to the nearest member below the new position.
    int q = last;
    while (q > position) {
      const int prev = _matrixData[q]->_offsetToPreviousElementInDimension;
      if (prev >= 0 || q + prev < first) {
        dbPrintf(0, "insertMatrixElementInExistingDimension: %d for offsetToPreviousElementInDimension unexpected\n",
                 prev);
        return 0;
      }
      q += prev;
    }
    const int r = q + _matrixData[q]->_offsetToNextElementInDimension;
    if (r <= position || q >= position) {
      dbPrintf(0, "Hier ist des Pudels Kern 3\n");
      return 0;
    }
    _matrixData[q]->_offsetToNextElementInDimension = position - q;
    e->_offsetToPreviousElementInDimension = q - position;
    e->_offsetToNextElementInDimension = r - position;
    _matrixData[r]->_offsetToPreviousElementInDimension = position - r;
    if (e->_offsetToNextElementInDimension <= 0 || e->_offsetToPreviousElementInDimension >= 0) {
      dbPrintf(0, "Hier ist des Pudels Kern 4\n");
      return 0;
    }
  }
  return 1;
}
