// Handles (block positions) of index vectors, upward walks and the enumeration of successors.
#include <cstdlib>

#include "storage/internal/tree_walk.h"
#include "zetmatrix/frame/debug.h"
#include "zetmatrix/frame/random.h"
#include "zetmatrix/storage/ZetMatrixBase.h"

namespace {
enum class WalkError { kNone, kNegativeOffset, kStackExceeded, kForeignRoot, kTooDeep };
}

// The handle is the block offset stored for this vector length plus its last index: with
// getMatrixPtr()[3] = 1000 and last index 7 the handle is 1007. -1 when existMatrixData reports
// below 2.
int ZetMatrixBase::getMatrixHandleFromElementVector(int* indexVector, int length) {
  if (existMatrixData(indexVector, length) < 2) return -1;
  return getMatrixInfo()->getMatrixPtr()[length] + indexVector[length - 1];
}

int ZetMatrixBase::getMatrixHandleFromElementVector32(int* values, int count) {
  if (existMatrixData32(values, count) < 2) return -1;
  ZetMatrixBaseInfo* info = getMatrixInfo();
  // Looks up the offset at twice the value count and reduces the last value modulo the maximal
  // index: count 2, last value 12345 and limit 1000 give getMatrixPtr()[4] + 345.
  return info->getMatrixPtr()[2 * count] + values[count - 1] % info->getMaximalMatrixIndex();
}

int ZetMatrixBase::getMatrixHandleFromElementVector64(long long* values, int count) {
  if (existMatrixData64(values, count) < 2) return -1;
  ZetMatrixBaseInfo* info = getMatrixInfo();
  // Same as the 32-bit form with the offset at four times the count.
  return info->getMatrixPtr()[4 * count] + static_cast<int>(values[count - 1] % info->getMaximalMatrixIndex());
}

// handle receives the result even when it is -1; a handle above the stack pointer is logged but
// still read.
ZetMatrixBaseElement* ZetMatrixBase::getMatrixElementFromElementVector(int* indexVector, int length, int* handle) {
  const int h = getMatrixHandleFromElementVector(indexVector, length);
  if (handle) *handle = h;
  if (h < 0) return nullptr;
  if (h > getMatrixStackPointer()) dbPrintf(0, "error: handle > maxStackPtr!\n");
  return _matrixData[h];
}

// Null for a missing block, a negative handle, a handle above the stack pointer or one past the
// block size.
ZetMatrixBaseElement* ZetMatrixBase::getMatrixElementFromMatrixHandle(int handle) {
  if (_matrixData == nullptr || handle < 0) return nullptr;
  if (handle > getMatrixStackPointer()) {
    dbPrintf(0, "error: handle > maxStackPtr!\n");
    return nullptr;
  }
  if (handle >= getMatrixBlockSize()) return nullptr;
  return _matrixData[handle];
}

// Counts parent steps from handle up to the current root: 0 for the root itself or an empty slot,
// 3 for the handle of a three-index vector. Each step must move (a zero offset would loop
// forever), stay inside the stack and block, not land on another root, and the count must stay
// within kZetMaxDim; any failure gives -1.
int ZetMatrixBase::getLengthOfIndexVectorFromMatrixHandle(int handle) {
  ZetMatrixBaseInfo* info = getMatrixInfo();
  if (info == nullptr || _matrixData == nullptr) return -1;
  const int root = _currentMatrixID;
  if (_matrixData[root] == nullptr || _matrixData[root]->_offsetToElementInNextDimension == 0 ||
      info->getCurrentDimension() == 0)
    return -1;
  if (!isValidPosition(handle)) return -1;
  if (_matrixData[handle] == nullptr || handle == root) return 0;
  const int roots = getMaxNumberOfMatrices();
  const int stack = getMatrixStackPointer();
  long long p = handle;
  int count = 0;
  while (p != root) {
    const int offset = _matrixData[p]->_offsetToElementInPrevDimension;
    p += offset;
    ++count;
    if (offset == 0 || p < 0) {
      dbPrintf(0, "error: getLengthOdIndexVectorFromMatrixHandle: adress-error (negative offset)\n");
      return -1;
    }
    if (p > stack || p >= getMatrixBlockSize() || _matrixData[p] == nullptr) {
      dbPrintf(0, "error: getLengthOdIndexVectorFromMatrixHandle: adress-error (stack exceeded)\n");
      return -1;
    }
    if (p < roots && p != root) {
      dbPrintf(0, "error: getLengthOdIndexVectorFromMatrixHandle: backward chain ends for ID %d (expected: %d) \n",
               static_cast<int>(p), root);
      return -1;
    }
    if (count > kZetMaxDim) {
      dbPrintf(0, "error: getLengthOdIndexVectorFromMatrixHandle: iDim > MAXDIM\n");
      return -1;
    }
  }
  return count;
}

// Collects each element's index while climbing to the root, leaf first, then reverses into
// root-first order. Only written handles answer; the caller owns the returned malloc block. Growth
// keeps one spare slot, and if the final shrink fails the larger block is returned.
int* ZetMatrixBase::getIndexVectorFromMatrixHandle(int handle, int* length) {
  if (length) *length = 0;
  ZetMatrixBaseInfo* info = getMatrixInfo();
  if (info == nullptr || _matrixData == nullptr) return nullptr;
  const int root = _currentMatrixID;
  if (_matrixData[root] == nullptr || _matrixData[root]->_offsetToElementInNextDimension == 0 ||
      info->getCurrentDimension() == 0 || !isValidPosition(handle) || _matrixData[handle] == nullptr ||
      _matrixData[handle]->_writeCount <= 0)
    return nullptr;
  int capacity = 30;
  int* indices = static_cast<int*>(std::malloc(sizeof(int) * capacity));
  if (indices == nullptr) return nullptr;
  const int roots = getMaxNumberOfMatrices();
  const int stack = getMatrixStackPointer();
  int count = 0;
  long long p = handle;
  // The second argument fills the first %d of the message; the root fills the second.
  auto fail = [&](const char* message, int reached) -> int* {
    dbPrintf(0, message, reached, root);
    std::free(indices);
    return nullptr;
  };
  while (p != root) {
    if (count >= capacity - 1) {
      const int grown = zetGrow(capacity);
      int* bigger = static_cast<int*>(std::realloc(indices, sizeof(int) * grown));
      if (bigger == nullptr) return fail("getIndexVectorFromMatrixHandle: out of memory\n", 0);
      indices = bigger;
      capacity = grown;
    }
    const ZetMatrixBaseElement* e = _matrixData[p];
    indices[count++] = e->_indexInDimension;
    const int offset = e->_offsetToElementInPrevDimension;
    p += offset;
    if (offset == 0 || p < 0)
      return fail("error: getIndexVectorFromMatrixHandle: adress-error (negative offset)\n", 0);
    if (p > stack || p >= getMatrixBlockSize() || _matrixData[p] == nullptr)
      return fail("error: getIndexVectorFromMatrixHandle: adress-error (stack exceeded)\n", 0);
    if (p < roots && p != root)
      return fail("error: getIndexVectorFromMatrixHandle: backward chain ends for ID %d (expected: %d) \n",
                  static_cast<int>(p));
    if (count > kZetMaxDim) return fail("error: getIndexVectorFromMatrixHandle: iDim > MAXDIM\n", 0);
  }
  for (int i = 0, j = count - 1; i < j; ++i, --j) {
    const int t = indices[i];
    indices[i] = indices[j];
    indices[j] = t;
  }
  if (count > 0) {
    if (int* shrunk = static_cast<int*>(std::realloc(indices, sizeof(int) * count))) indices = shrunk;
  }
  if (length) *length = count;
  return indices;
}

// Writes up to c indices into the shared temporary buffer, from position c - 1 downward while
// climbing from handle. Stops early at a zero offset, leaving lower entries as they were. The
// buffer is returned even for invalid input, and the next call overwrites it.
int* ZetMatrixBase::getObjexFromMatrixHandle(int handle) {
  ZetMatrixBaseInfo* info = getMatrixInfo();
  if (info == nullptr || _matrixData == nullptr) return nullptr;
  int* buffer = info->getTemporaryMemory();
  int c = info->getCoordinateDimension();
  if (c > info->getInternalLengthOfTemporaryMemory()) c = info->getInternalLengthOfTemporaryMemory();
  if (!isValidPosition(handle) || _matrixData[handle] == nullptr || c <= 0) return buffer;
  long long p = handle;
  for (int k = c - 1; k >= 0; --k) {
    if (p < 0 || p >= getMatrixBlockSize() || _matrixData[p] == nullptr) break;
    buffer[k] = _matrixData[p]->_indexInDimension;
    const int offset = _matrixData[p]->_offsetToElementInPrevDimension;
    if (offset == 0) break;
    p += offset;
  }
  return buffer;
}

namespace {
// Calls visit(position) for every written element (write count above 0) exactly `depth` levels
// below a handle, in the order of their index vectors, until visit returns false.
template <class Visit>
void forEachWrittenAtDepth(ZetMatrixBaseElement** data, long long blockSize, int handle, int depth, Visit visit) {
  // Elements with a write count of 0 or below return true and are skipped without reaching visit.
  zet::tree::forEachAtDepth(data, blockSize, handle, depth,
                            [&](long long s) { return data[s]->_writeCount <= 0 || visit(static_cast<int>(s)); });
}
}  // namespace

// Searches at the depth of the coordinate dimension and stops at the first written element found.
int ZetMatrixBase::hasMatrixHandleSuccessors(int handle) {
  ZetMatrixBaseInfo* info = getMatrixInfo();
  if (info == nullptr || !isValidPosition(handle) || info->getCoordinateDimension() <= 0) return 0;
  if (_matrixData[handle] == nullptr) return 0;
  int found = 0;
  forEachWrittenAtDepth(_matrixData, getMatrixBlockSize(), handle, info->getCoordinateDimension(), [&](int) {
    found = 1;
    return false;
  });
  return found;
}

int ZetMatrixBase::getNumberOfSuccessorsFromMatrixHandle(int handle) {
  ZetMatrixBaseInfo* info = getMatrixInfo();
  if (info == nullptr || !isValidPosition(handle) || info->getCoordinateDimension() <= 0) return 0;
  if (_matrixData[handle] == nullptr) return 0;
  int count = 0;
  forEachWrittenAtDepth(_matrixData, getMatrixBlockSize(), handle, info->getCoordinateDimension(), [&](int) {
    ++count;
    return true;
  });
  return count;
}

// Returns null with count 0 both when nothing is found and when growing the list fails. Otherwise
// the caller owns the returned malloc block, trimmed to n entries when the shrink succeeds.
int* ZetMatrixBase::getSuccessorHandlesFromMatrixHandle(int handle, int* count) {
  if (count) *count = 0;
  ZetMatrixBaseInfo* info = getMatrixInfo();
  if (info == nullptr || !isValidPosition(handle) || info->getCoordinateDimension() <= 0) return nullptr;
  if (_matrixData[handle] == nullptr) return nullptr;
  int capacity = 10, n = 0;
  int* handles = static_cast<int*>(std::malloc(sizeof(int) * capacity));
  if (handles == nullptr) return nullptr;
  bool outOfMemory = false;
  forEachWrittenAtDepth(_matrixData, getMatrixBlockSize(), handle, info->getCoordinateDimension(), [&](int s) {
    if (n == capacity) {
      const int grown = zetGrow(capacity);
      int* bigger = static_cast<int*>(std::realloc(handles, sizeof(int) * grown));
      if (bigger == nullptr) {
        outOfMemory = true;
        return false;
      }
      handles = bigger;
      capacity = grown;
    }
    handles[n++] = s;
    return true;
  });
  if (outOfMemory || n == 0) {
    std::free(handles);
    return nullptr;
  }
  if (int* shrunk = static_cast<int*>(std::realloc(handles, sizeof(int) * n))) handles = shrunk;
  if (count) *count = n;
  return handles;
}

int* ZetMatrixBase::getSuccessorOcronHandlesFromMatrixHandle(int /*handle*/, int /*option*/, int* count) {
  if (count) *count = 0;
  return nullptr;
}
