// Existence tests and reads of index vectors, and the walks along a field.
#include "storage/wide_index.h"
#include "zetmatrix/frame/debug.h"
#include "zetmatrix/storage/ZetMatrixBase.h"

using zet::WideIndexVector;

bool ZetMatrixBase::isValidPosition(int position) const {
  return _matrixData != nullptr && position >= 0 && position < getMatrixBlockSize() &&
         position <= getMatrixStackPointer();
}


int ZetMatrixBase::existMatrixData(int* indexVector, int length) {
  ZetMatrixBaseInfo* info = getMatrixInfo();
  if (info == nullptr || _matrixData == nullptr) return -2;
  if (length < 1 || length >= info->getMaxDimOfMatrix() || indexVector == nullptr) return -2;
  int* matrixPtr = info->getMatrixPtr();
  const long long blockSize = getMatrixBlockSize();
  const int root = _currentMatrixID;
  matrixPtr[0] = root;
  if (_matrixData[root] == nullptr) return -1;
  // No element lies deeper than the longest vector written, so a longer vector is absent (and
  // matrixPtr, sized by the dimension capacity, is never written beyond its end).
  if (length > info->getInternalCurrentDimension()) return -1;

  long long cur = root;
  for (int i = 0; i < length; ++i) {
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
    matrixPtr[i + 1] = static_cast<int>(fieldBegin);
    const long long target = fieldBegin + indexVector[i];
    if (target < 0 || target >= blockSize) return -2;
    const ZetMatrixBaseElement* t = _matrixData[target];
    if (t == nullptr) return 0;
    const long long targetParent = t->_offsetToElementInPrevDimension ? target + t->_offsetToElementInPrevDimension : -1;
    const long long firstParent =
        firstElement->_offsetToElementInPrevDimension ? first + firstElement->_offsetToElementInPrevDimension : -1;
    if (targetParent != firstParent) return -1;
    cur = target;
  }
  const ZetMatrixBaseElement* e = _matrixData[cur];
  if (e->_offsetToElementInNextDimension == 0) return 3;
  if (e->_writeCount > 0) return 2;
  if (e->_writeCount == 0) return 1;
  dbPrintf(0, "error in existMatrixData: unexpected writeCount: %d\n", e->_writeCount);
  return -5;
}

namespace {
// The modulus of the wide-index expansion; a record whose maximal index is not positive cannot
// split values.
bool usableModulus(int modulus, const char* operation) {
  if (modulus > 0) return true;
  dbPrintf(0, "error from %s: illegal maximal matrix index %d\n", operation, modulus);
  return false;
}
}  // namespace

int ZetMatrixBase::existMatrixData32(int* values, int count) {
  ZetMatrixBaseInfo* info = getMatrixInfo();
  if (info == nullptr) return -2;
  if (info->getCoordinateDimension() != 2) {
    dbPrintf(0, "error from existMatrixData32: illegal coordinate dimension. Please set to 2!\n");
    return -1;
  }
  if (values == nullptr || count < 1 || count > kZetMaxDim) return -2;
  if (!usableModulus(info->getMaximalMatrixIndex(), "existMatrixData32")) return -2;
  WideIndexVector v = WideIndexVector::from32(values, count, info->getMaximalMatrixIndex());
  return existMatrixData(v.data(), v.length());
}

int ZetMatrixBase::existMatrixData64(long long* values, int count) {
  ZetMatrixBaseInfo* info = getMatrixInfo();
  if (info == nullptr) return -2;
  if (info->getCoordinateDimension() != 4) {
    dbPrintf(0, "error from existMatrixData64: illegal coordinate dimension. Please set to 4!\n");
    return 0;
  }
  if (values == nullptr || count < 1 || count > kZetMaxDim) return -2;
  if (!usableModulus(info->getMaximalMatrixIndex(), "existMatrixData64")) return -2;
  WideIndexVector v = WideIndexVector::from64(values, count, info->getMaximalMatrixIndex());
  return existMatrixData(v.data(), v.length());
}

long long ZetMatrixBase::readMatrixData(int* indexVector, int length, int* existence, int* writeCount) {
  if (existence) *existence = 0;
  if (writeCount) *writeCount = 0;
  const int code = existMatrixData(indexVector, length);
  if (existence) *existence = code;
  if (code <= 0) return 0;
  const ZetMatrixBaseElement* e = _matrixData[getMatrixInfo()->getMatrixPtr()[length] + indexVector[length - 1]];
  if (writeCount) *writeCount = e->_writeCount;
  return e->_value;
}

long long ZetMatrixBase::readMatrixData32(int* values, int count, int* existence, int* writeCount) {
  ZetMatrixBaseInfo* info = getMatrixInfo();
  if (info == nullptr || info->getCoordinateDimension() != 2) {
    dbPrintf(0, "error from readMatrixData32: illegal coordinate dimension. Please set to 2!\n");
    if (existence) *existence = -5;
    if (writeCount) *writeCount = 0;
    return 0;
  }
  if (values == nullptr || count < 1 || count > kZetMaxDim ||
      !usableModulus(info->getMaximalMatrixIndex(), "readMatrixData32")) {
    if (existence) *existence = -2;
    if (writeCount) *writeCount = 0;
    return 0;
  }
  WideIndexVector v = WideIndexVector::from32(values, count, info->getMaximalMatrixIndex());
  return readMatrixData(v.data(), v.length(), existence, writeCount);
}

long long ZetMatrixBase::readMatrixData64(long long* values, int count, int* existence, int* writeCount) {
  ZetMatrixBaseInfo* info = getMatrixInfo();
  if (info == nullptr || info->getCoordinateDimension() != 4) {
    dbPrintf(0, "error from readMatrixData64: illegal coordinate dimension. Please set to 4!\n");
    if (existence) *existence = -5;
    if (writeCount) *writeCount = 0;
    return 0;
  }
  if (values == nullptr || count < 1 || count > kZetMaxDim ||
      !usableModulus(info->getMaximalMatrixIndex(), "readMatrixData64")) {
    if (existence) *existence = -2;
    if (writeCount) *writeCount = 0;
    return 0;
  }
  WideIndexVector v = WideIndexVector::from64(values, count, info->getMaximalMatrixIndex());
  return readMatrixData(v.data(), v.length(), existence, writeCount);
}

long long ZetMatrixBase::readMatrixElement(int* indexVector, int length, int* existence) {
  return readMatrixData(indexVector, length, existence, nullptr);
}

long long ZetMatrixBase::readMatrixElement32(int* values, int count, int* existence) {
  ZetMatrixBaseInfo* info = getMatrixInfo();
  if (info == nullptr || info->getCoordinateDimension() != 2) {
    dbPrintf(0, "error from readMatrixElement32: illegal coordinate dimension. Please set to 2!\n");
    return 0;
  }
  return readMatrixData32(values, count, existence, nullptr);
}

long long ZetMatrixBase::readMatrixElement64(long long* values, int count, int* existence) {
  ZetMatrixBaseInfo* info = getMatrixInfo();
  if (info == nullptr || info->getCoordinateDimension() != 4) {
    dbPrintf(0, "error from readMatrixElement64: illegal coordinate dimension. Please set to 4!\n");
    return 0;
  }
  return readMatrixData64(values, count, existence, nullptr);
}

int ZetMatrixBase::getFirstMatrixElementInDimension(int position) {
  if (_matrixData == nullptr || position < 0 || position >= getMatrixBlockSize()) return position;
  const long long blockSize = getMatrixBlockSize();
  long long p = position;
  // A sane field has fewer members than the block has positions; more steps mean a cycle.
  for (long long steps = 0; steps < blockSize; ++steps) {
    const ZetMatrixBaseElement* e = _matrixData[p];
    if (e == nullptr) return static_cast<int>(p);
    const int prev = e->_offsetToPreviousElementInDimension;
    if (prev == 0) return static_cast<int>(p);
    if (prev > 0 || p + prev < 0) {
      dbPrintf(0, "getFirstMatrixElementInDimension: offsetToPreviousElementInDimension: %d is unexpected\n", prev);
      return position;
    }
    p += prev;
  }
  return position;
}

int ZetMatrixBase::getLastMatrixElementInDimension(int position) {
  if (_matrixData == nullptr || position < 0 || position >= getMatrixBlockSize()) return position;
  const long long blockSize = getMatrixBlockSize();
  long long p = position;
  for (long long steps = 0; steps < blockSize; ++steps) {
    const ZetMatrixBaseElement* e = _matrixData[p];
    if (e == nullptr) return static_cast<int>(p);
    const int next = e->_offsetToNextElementInDimension;
    if (next == 0) return static_cast<int>(p);
    if (next < 0 || p + next >= blockSize) {
      dbPrintf(0, "getLastMatrixElementInDimension: offsetToNextElementInDimension: %d is unexpected\n", next);
      return position;
    }
    p += next;
  }
  return position;
}

int ZetMatrixBase::getNumberOfItemsAndFirstLastElementsInSameDimension(int position, int* first, int* last) {
  if (first) *first = position;
  if (last) *last = position;
  if (_matrixData == nullptr || position < 0 || position >= getMatrixBlockSize()) return 0;
  if (_matrixData[position] == nullptr) return 1;
  const long long blockSize = getMatrixBlockSize();
  int count = 1;
  long long p = position;
  while (true) {
    const int prev = _matrixData[p]->_offsetToPreviousElementInDimension;
    if (prev == 0) break;
    if (prev > 0 || p + prev < 0 || _matrixData[p + prev] == nullptr || count >= blockSize) {
      dbPrintf(0, "getNumberOfItemsAndFirstLastElementsInSaneDimension: offsetToPreviousElementInDimension: %d is unexpected\n",
               prev);
      return 0;
    }
    p += prev;
    ++count;
  }
  if (first) *first = static_cast<int>(p);
  p = position;
  while (true) {
    const int next = _matrixData[p]->_offsetToNextElementInDimension;
    if (next == 0) break;
    if (next < 0 || p + next >= blockSize || _matrixData[p + next] == nullptr || count >= blockSize) {
      dbPrintf(0, "getNumberOfItemsAndFirstLastElementsInSaneDimension: offsetToNextElementInDimension: %d is unexpected\n",
               next);
      return 0;
    }
    p += next;
    ++count;
  }
  if (last) *last = static_cast<int>(p);
  return count;
}

ZetMatrixBaseElement** ZetMatrixBase::getOwner(ZetMatrixBaseElement** position) {
  if (_matrixData == nullptr || position == nullptr) return nullptr;
  const long long index = position - _matrixData;
  if (index < 0 || index >= getMatrixBlockSize() || *position == nullptr) return nullptr;
  const int offset = (*position)->_offsetToElementInPrevDimension;
  if (offset == 0) return nullptr;
  const long long parent = index + offset;
  if (parent < 0 || parent >= getMatrixBlockSize()) return nullptr;
  return _matrixData + parent;
}

