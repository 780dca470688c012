// Existence tests and reads of index vectors, and the walks along a field.
#include "storage/internal/exist_walk.h"
#include "storage/internal/wide_index.h"
#include "zetmatrix/frame/debug.h"
#include "zetmatrix/storage/ZetMatrixBase.h"



int ZetMatrixBase::existMatrixData(int* indexVector, int length) {
  ZetMatrixBaseInfo* info = getMatrixInfo();
  if (info == nullptr || _matrixData == nullptr) return -2;
  if (length < 1 || length >= info->getMaxDimOfMatrix() || indexVector == nullptr) return -2;
  int* matrixPtr = info->getMatrixPtr();
  const int root = _currentMatrixID;
  matrixPtr[0] = root;
  if (_matrixData[root] == nullptr) return -1;
  // No element lies deeper than the longest vector written, so a longer vector is absent (and
  // matrixPtr, sized by the dimension capacity, is never written beyond its end).
  if (length > info->getInternalCurrentDimension()) return -1;

  int reached = -1;
  return existBelow(root, indexVector, length, matrixPtr + 1, &reached);
}


namespace {
using zet::WideStatus;

void setIfGiven(int* output, int value) {
  if (output) *output = value;
}

// Existence of a 32- or 64-bit vector; wrongDimension is the answer for a wrong coordinate
// dimension (-1 for the 32-bit form, 0 for the 64-bit form).
template <class T>
int existWide(ZetMatrixBase* m, T* values, int count, const char* operation, int wrongDimension) {
  zet::WideIndexVector v;
  switch (zet::prepareWide(m->getMatrixInfo(), values, count, operation, &v)) {
    case WideStatus::kReady: return m->existMatrixData(v.data(), v.length());
    case WideStatus::kWrongDimension: return wrongDimension;
    default: return -2;
  }
}

template <class T>
long long readWide(ZetMatrixBase* m, T* values, int count, int* existence, int* writeCount, const char* operation) {
  zet::WideIndexVector v;
  const WideStatus status = zet::prepareWide(m->getMatrixInfo(), values, count, operation, &v);
  if (status == WideStatus::kReady) return m->readMatrixData(v.data(), v.length(), existence, writeCount);
  setIfGiven(existence, status == WideStatus::kWrongDimension ? -5 : -2);
  setIfGiven(writeCount, 0);
  return 0;
}

// The plain element reads leave the existence code untouched on a wrong coordinate dimension.
template <class T>
long long readWideElement(ZetMatrixBase* m, T* values, int count, int* existence, const char* operation) {
  zet::WideIndexVector v;
  const WideStatus status = zet::prepareWide(m->getMatrixInfo(), values, count, operation, &v);
  if (status == WideStatus::kReady) return m->readMatrixData(v.data(), v.length(), existence, nullptr);
  if (status == WideStatus::kBadInput) setIfGiven(existence, -2);
  return 0;
}
}  // namespace

int ZetMatrixBase::existMatrixData32(int* values, int count) {
  return existWide(this, values, count, "existMatrixData32", -1);
}

int ZetMatrixBase::existMatrixData64(long long* values, int count) {
  return existWide(this, values, count, "existMatrixData64", 0);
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
  return readWide(this, values, count, existence, writeCount, "readMatrixData32");
}

long long ZetMatrixBase::readMatrixData64(long long* values, int count, int* existence, int* writeCount) {
  return readWide(this, values, count, existence, writeCount, "readMatrixData64");
}

long long ZetMatrixBase::readMatrixElement(int* indexVector, int length, int* existence) {
  return readMatrixData(indexVector, length, existence, nullptr);
}

long long ZetMatrixBase::readMatrixElement32(int* values, int count, int* existence) {
  return readWideElement(this, values, count, existence, "readMatrixElement32");
}

long long ZetMatrixBase::readMatrixElement64(long long* values, int count, int* existence) {
  return readWideElement(this, values, count, existence, "readMatrixElement64");
}

namespace {
// Follows the previous (direction -1) or next (direction +1) sibling links from p to the end of
// its field and returns that end, adding the members passed to *count. A link of the wrong sign,
// leading out of the block or to an empty position, or a walk longer than the block (a cycle)
// prints "<operation>: <link>: <offset> is unexpected" and gives -1.
long long walkToFieldEnd(ZetMatrixBaseElement** data, long long blockSize, long long p, int direction, int* count,
                         const char* operation) {
  for (long long steps = 0;; ++steps) {
    const int offset = direction < 0 ? data[p]->_offsetToPreviousElementInDimension
                                     : data[p]->_offsetToNextElementInDimension;
    if (offset == 0) return p;
    const long long q = p + offset;
    if ((offset < 0) != (direction < 0) || q < 0 || q >= blockSize || data[q] == nullptr || steps >= blockSize) {
      dbPrintf(0, "%s: %s: %d is unexpected\n", operation,
               direction < 0 ? "offsetToPreviousElementInDimension" : "offsetToNextElementInDimension", offset);
      return -1;
    }
    p = q;
    ++*count;
  }
}
}  // namespace

int ZetMatrixBase::getFirstMatrixElementInDimension(int position) {
  if (_matrixData == nullptr || position < 0 || position >= getMatrixBlockSize() || _matrixData[position] == nullptr)
    return position;
  int count = 0;
  const long long first =
      walkToFieldEnd(_matrixData, getMatrixBlockSize(), position, -1, &count, "getFirstMatrixElementInDimension");
  return first < 0 ? position : static_cast<int>(first);
}

int ZetMatrixBase::getLastMatrixElementInDimension(int position) {
  if (_matrixData == nullptr || position < 0 || position >= getMatrixBlockSize() || _matrixData[position] == nullptr)
    return position;
  int count = 0;
  const long long last =
      walkToFieldEnd(_matrixData, getMatrixBlockSize(), position, +1, &count, "getLastMatrixElementInDimension");
  return last < 0 ? position : static_cast<int>(last);
}

int ZetMatrixBase::getNumberOfItemsAndFirstLastElementsInSameDimension(int position, int* first, int* last) {
  if (first) *first = position;
  if (last) *last = position;
  if (_matrixData == nullptr || position < 0 || position >= getMatrixBlockSize()) return 0;
  if (_matrixData[position] == nullptr) return 1;
  static const char* const kOperation = "getNumberOfItemsAndFirstLastElementsInSaneDimension";
  int count = 1;
  const long long lo = walkToFieldEnd(_matrixData, getMatrixBlockSize(), position, -1, &count, kOperation);
  if (lo < 0) return 0;
  const long long hi = walkToFieldEnd(_matrixData, getMatrixBlockSize(), position, +1, &count, kOperation);
  if (hi < 0) return 0;
  if (first) *first = static_cast<int>(lo);
  if (last) *last = static_cast<int>(hi);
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

