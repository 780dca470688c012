// Relocation of fields, the free-position search and the growth of the element block.
#include <cstdlib>
#include <cstring>

#include "zetmatrix/frame/debug.h"
#include "zetmatrix/frame/random.h"
#include "zetmatrix/storage/ZetMatrixBase.h"

namespace {
// The free-position search keeps its place between calls, shared by all matrices and submatrices:
// it is only ever raised to the current number of root positions, never reset.
int g_sequentialPointer = 0;
int g_lastFoundCopy = 0;
int g_lastFound = 0;
int g_searchCalls = 0;
}  // namespace

int ZetMatrixBase::moveFieldToFreePosition(int memorySearchMethod, int* fieldBegin, int* anElement, int numberOfItems,
                                           int* firstElement, int* lastElement, int withNewIndex) {
  ZetMatrixBaseInfo* info = getMatrixInfo();
  if (info == nullptr || _matrixData == nullptr || fieldBegin == nullptr || anElement == nullptr ||
      firstElement == nullptr || lastElement == nullptr || numberOfItems < 1)
    return 0;
  if (info->getMemIsReadOnly()) return 0;
  const int roots = getMaxNumberOfMatrices();
  const int first = *firstElement, last = *lastElement, target = *anElement;
  if (first < roots || first >= getMatrixBlockSize() || _matrixData[first] == nullptr || last < first ||
      last >= getMatrixBlockSize()) {
    dbPrintf(0, "moveFieldToFreePosition: illegal field %d ... %d\n", first, last);
    return 0;
  }
  const int parent = first + _matrixData[first]->_offsetToElementInPrevDimension;

  // Candidate offsets: nearest first, alternating left and right (methods 0 and 1), leftwards
  // before rightwards (method 2), rightwards only (method 3). A side is closed once its limit is
  // reached; with no side open the block grows and the search goes on to the right.
  const bool leftAllowed = memorySearchMethod != 3;
  bool leftLimit = !leftAllowed, rightLimit = false;
  long long nextLeft = 1, nextRight = 1;
  bool preferLeft = true;
  long long blockSize = getMatrixBlockSize();  // changes only when the block grows below
  while (true) {
    if (leftLimit && rightLimit) {
      if (!expandMatrixBlock(0)) {
        dbPrintf(0, "internal error from MoveField: _matrixBlockSize too small, *fieldBegin, iOffset: %ld %ld\n",
                 static_cast<long>(*fieldBegin), static_cast<long>(nextRight));
        return 0;
      }
      blockSize = getMatrixBlockSize();
      rightLimit = false;
    }
    bool goLeft;
    if (memorySearchMethod == 3) {
      goLeft = false;
    } else if (memorySearchMethod == 2) {
      goLeft = !leftLimit;
    } else if (leftLimit) {
      goLeft = false;
    } else if (rightLimit) {
      goLeft = true;
    } else {
      goLeft = preferLeft;
      preferLeft = !preferLeft;
    }
    const long long d = goLeft ? -nextLeft++ : nextRight++;
    if (first + d < roots || (withNewIndex && target + d < roots)) {
      leftLimit = true;
      continue;
    }
    if (last + d >= blockSize || (withNewIndex && target + d >= blockSize)) {
      rightLimit = true;
      if (d > 0) nextRight = d;  // retry this offset once the block has grown
      continue;
    }
    // Accept d when every member lands on a free position or one of its own field, and the new
    // index's position (withNewIndex) likewise; without a new index the vacated position is kept.
    bool accepted = true;
    long long m = first;
    for (int k = 0; k < numberOfItems; ++k) {
      const long long to = m + d;
      if (to < roots || to >= blockSize) {
        dbPrintf(0, to < roots ? "internal error: anElement+iOffset < 0!\n" : "internal error: anElement+iOffset > blockSize!\n");
        dbPrintf(0, "iOffset, leftLimit,rightLimit: %d %d %d\n", static_cast<int>(d), leftLimit, rightLimit);
        return 0;
      }
      // Members lie between first and last, so an occupied position outside that span is foreign
      // without looking at its record.
      if (_matrixData[to] != nullptr && (to < first || to > last || parentOf(static_cast<int>(to)) != parent)) {
        accepted = false;
        break;
      }
      if (!withNewIndex && to == target) {
        accepted = false;
        break;
      }
      const int next = _matrixData[m]->_offsetToNextElementInDimension;
      if (next <= 0) break;
      m += next;
    }
    if (accepted && withNewIndex) {
      const long long to = target + d;
      if (_matrixData[to] != nullptr && (to < first || to > last || parentOf(static_cast<int>(to)) != parent))
        accepted = false;
    }
    if (!accepted) continue;

    const int offset = static_cast<int>(d);
    // Relink: the parent points to the moved first member, every member back to the parent, and
    // the children of every member to their moved parent. Sibling offsets are relative and stay.
    _matrixData[parent]->_offsetToElementInNextDimension += offset;
    m = first;
    for (int k = 0; k < numberOfItems; ++k) {
      beforeFieldMemberMoves(static_cast<int>(m), offset);
      ZetMatrixBaseElement* member = _matrixData[m];
      member->_offsetToElementInPrevDimension -= offset;
      if (member->_offsetToElementInNextDimension != 0) {
        long long child = m + member->_offsetToElementInNextDimension;
        member->_offsetToElementInNextDimension -= offset;
        while (true) {
          if (child < 0) {
            dbPrintf(0, "error im moveFieldToFreePosition: elementinNextDimension out of range (left)\n");
            return 0;
          }
          if (child >= blockSize || _matrixData[child] == nullptr) {
            dbPrintf(0, "error im moveFieldToFreePosition: elementinNextDimension out of range (right)\n");
            return 0;
          }
          _matrixData[child]->_offsetToElementInPrevDimension += offset;
          const int nextChild = _matrixData[child]->_offsetToNextElementInDimension;
          if (nextChild <= 0) break;
          child += nextChild;
        }
      }
      const int next = member->_offsetToNextElementInDimension;
      if (next <= 0) break;
      m += next;
    }
    // Move the records (pointers into the pool): leftwards starting with the first member,
    // rightwards starting with the last, so no member lands on one that has not moved yet.
    if (offset < 0) {
      m = first;
      for (int k = 0; k < numberOfItems; ++k) {
        ZetMatrixBaseElement* member = _matrixData[m];
        if (member == nullptr) {
          dbPrintf(0, "error in movefield: element is free!\n");
          return 0;
        }
        const int next = member->_offsetToNextElementInDimension;
        _matrixData[m + offset] = member;
        vacate(static_cast<int>(m));
        if (next <= 0) break;
        m += next;
      }
    } else {
      m = last;
      for (int k = 0; k < numberOfItems; ++k) {
        ZetMatrixBaseElement* member = _matrixData[m];
        if (member == nullptr) {
          dbPrintf(0, "error in movefield: element is free!\n");
          return 0;
        }
        const int prev = member->_offsetToPreviousElementInDimension;
        _matrixData[m + offset] = member;
        vacate(static_cast<int>(m));
        if (prev >= 0) break;
        m += prev;
      }
    }
    *fieldBegin += offset;
    *firstElement += offset;
    *lastElement += offset;
    if (withNewIndex) *anElement += offset;
    if (*lastElement > getMatrixStackPointer()) _matrixFileHeader->setMaximalStack(*lastElement);
    return offset;
  }
}

int ZetMatrixBase::findNearestFreeMatrixElement(int memorySearchMethod) {
  const int roots = getMaxNumberOfMatrices();
  if (g_sequentialPointer < roots) g_sequentialPointer = roots;
  if (g_lastFoundCopy < roots) g_lastFoundCopy = roots;
  const int blockSize = getMatrixBlockSize();
  int start;
  switch (memorySearchMethod) {
    case 0: {
      const double r = static_cast<double>(_matrixFileHeader->getSystemRandomValue());
      start = g_lastFoundCopy + static_cast<int>(r / 2147483647.0 * static_cast<double>(blockSize - g_lastFoundCopy));
      break;
    }
    case 1:
      start = g_sequentialPointer;
      break;
    case 2: {
      const double r = static_cast<double>(_matrixFileHeader->getSystemRandomValue());
      start = static_cast<int>(static_cast<double>(getMatrixStackPointer()) * r / 2147483647.0);
      if (start < roots) start = roots;
      break;
    }
    case 3:
      start = -1;
      break;
    default:
      dbPrintf(0, "findNearestFreeMatrixElement: illegal memory search method %d\n", memorySearchMethod);
      return -1;
  }
  const int found = findIndexOfNearestFreeElement(start, &g_lastFoundCopy);
  if (memorySearchMethod == 1 && found >= 0) g_sequentialPointer = found;
  return found;
}

int ZetMatrixBase::findIndexOfNearestFreeElement(int start, int* lastFound) {
  ZetMatrixBaseInfo* info = getMatrixInfo();
  if (info == nullptr || _matrixData == nullptr) return -1;
  const int roots = getMaxNumberOfMatrices();
  if (g_lastFound < roots) g_lastFound = roots;
  ++g_searchCalls;
  if (start == -1 || g_searchCalls > 1024) {
    // Full scan: leave a margin of free positions before the one returned.
    g_searchCalls = 0;
    g_lastFound = roots;
    const int method = info->getMemorySearchMethod();
    int skip = 0;
    if (method == 2 || method == 3) skip = 1;
    else if (method == 1) skip = static_cast<int>(getMatrixStackPointer() * 0.01);
    else if (method == 0) skip = static_cast<int>(getMatrixBlockSize() * 0.01);
    int p = _lowestFreeCandidate > roots ? _lowestFreeCandidate : roots;
    const int blockSize = getMatrixBlockSize();
    bool firstEmptySeen = false;
    for (int remaining = skip; p < blockSize; ++p) {
      if (_matrixData[p] != nullptr) continue;
      if (!firstEmptySeen) {
        _lowestFreeCandidate = p;
        firstEmptySeen = true;
      }
      if (remaining-- == 0) break;
    }
    if (!firstEmptySeen) _lowestFreeCandidate = blockSize;
    if (p < blockSize) {
      g_lastFound = p;
      if (lastFound) *lastFound = g_lastFound;
      return p;
    }
    const int oldSize = blockSize;
    if (!expandMatrixBlock(0)) {
      dbPrintf(0, "error from findFreeFieldBegin: Could not expand _matrixBlockSize , Search failed\n");
      return -1;
    }
    for (p = oldSize; p < getMatrixBlockSize(); ++p) {
      if (_matrixData[p] == nullptr) {
        g_lastFound = p;
        if (lastFound) *lastFound = g_lastFound;
        return p;
      }
    }
    return -1;
  }

  if (start < -1 || start >= getMatrixBlockSize()) start = g_lastFound;
  if (start < roots) return -1;
  int c = start > g_lastFound ? start : g_lastFound;
  if (c < getMatrixBlockSize() && _matrixData[c] == nullptr) return c;
  if (info->getNumberOfMatrixElements() > static_cast<int>(0.9 * getMatrixBlockSize())) {
    if (!expandMatrixBlock(0)) {
      dbPrintf(0, "error from findFreeFieldBegin: Could not expand _matrixBlockSize , Search failed\n");
      return -1;
    }
  }
  if (c >= getMatrixBlockSize()) c = getMatrixBlockSize() - 1;
  // Spiral around c; root positions count as the left edge.
  bool leftLimit = false, rightLimit = false;
  long long nextLeft = 1, nextRight = 1;
  bool preferLeft = true;
  while (true) {
    if (leftLimit && rightLimit) {
      if (!expandMatrixBlock(0)) {
        dbPrintf(0, "error from findFreeFieldBegin: Could not expand _matrixBlockSize , Search failed\n");
        return -1;
      }
      rightLimit = false;
    }
    bool goLeft = leftLimit ? false : rightLimit ? true : preferLeft;
    if (!leftLimit && !rightLimit) preferLeft = !preferLeft;
    const long long p = goLeft ? c - nextLeft++ : c + nextRight++;
    if (p < roots) {
      leftLimit = true;
      continue;
    }
    if (p >= getMatrixBlockSize()) {
      rightLimit = true;
      --nextRight;
      continue;
    }
    if (_matrixData[p] == nullptr) return static_cast<int>(p);
  }
}

int ZetMatrixBase::findIndexOfNearestFreeElement_OLD(int start) {
  // The earlier variant: the nearest free position without the periodic full scan.
  if (_matrixData == nullptr) return -1;
  const int roots = getMaxNumberOfMatrices();
  if (start < roots || start >= getMatrixBlockSize()) start = roots;
  for (int p = start; p < getMatrixBlockSize(); ++p)
    if (_matrixData[p] == nullptr) return p;
  for (int p = start - 1; p >= roots; --p)
    if (_matrixData[p] == nullptr) return p;
  return -1;
}

int ZetMatrixBase::expandMatrixBlock(int requested) {
  if (_matrixFileHeader == nullptr || _matrixData == nullptr) return 0;
  const int oldSize = getMatrixBlockSize();
  if (oldSize > kZetMaximalBlockSize - 1) {
    dbPrintf(0, "error from expandMatrixBlock: Reallocation of _matrixData failed _matrixBlockSize too large: %ld!",
             static_cast<long>(oldSize));
    return 0;
  }
  long long newSize = static_cast<long long>(static_cast<double>(requested > 0 ? requested : oldSize) * kZetGrowthFactor);
  if (newSize > kZetMaximalBlockSize - 1) {
    newSize = kZetMaximalBlockSize;
    dbPrintf(0, "warning from expandMatrixBlock: Reallocation: blocksize reduced: %ld", static_cast<long>(newSize));
  }
  if (newSize <= oldSize) return 1;
  auto* grown = static_cast<ZetMatrixBaseElement**>(
      std::realloc(_matrixData, sizeof(ZetMatrixBaseElement*) * static_cast<size_t>(newSize)));
  if (grown == nullptr) {
    // The matrix stays as it was: a failed growth fails the operation that needed it, and no data
    // is lost.
    dbPrintf(0, "error from expandMatrixBlock: ReAllocation of _matrixData failed _matrixBlockSize too large: %ld!\n",
             static_cast<long>(newSize));
    return 0;
  }
  std::memset(grown + oldSize, 0, sizeof(ZetMatrixBaseElement*) * static_cast<size_t>(newSize - oldSize));
  _matrixData = grown;
  _matrixFileHeader->setMatrixBlockSizeOld(oldSize);
  _matrixFileHeader->setMatrixBlockSize(static_cast<int>(newSize));
  repointEntries();
  dbPrintf(1, "Memory-block enlarged from %ld up to %ld\n", static_cast<long>(oldSize), static_cast<long>(newSize));
  return 1;
}

int ZetMatrixBase::setInitialMatrixBlocksize(int size) {
  if (_matrixFileHeader == nullptr) return 0;
  const int oldSize = getMatrixBlockSize();
  if (size <= 0 || size > kZetMaximalBlockSize) {
    dbPrintf(0, "setInitialMatrixBlocksize: illegal block size %d\n", size);
    return 0;
  }
  if (_matrixData != nullptr && size <= getMatrixStackPointer()) {
    dbPrintf(0, "setInitialMatrixBlocksize: block size %d would cut off used positions (up to %d)\n", size,
             getMatrixStackPointer());
    return 0;
  }
  if (size == oldSize && _matrixData != nullptr) return 1;
  auto* block = static_cast<ZetMatrixBaseElement**>(
      std::realloc(_matrixData, sizeof(ZetMatrixBaseElement*) * static_cast<size_t>(size)));
  if (block == nullptr) {
    dbPrintf(0, "error from setInitialMatrixBlock: ReAllocation of _matrixData failed _matrixBlockSize too large: %ld!\n",
             static_cast<long>(size));
    return 0;
  }
  const int keep = _matrixData == nullptr ? 0 : (oldSize < size ? oldSize : size);
  std::memset(block + keep, 0, sizeof(ZetMatrixBaseElement*) * static_cast<size_t>(size - keep));
  _matrixData = block;
  _matrixFileHeader->setMatrixBlockSize(size);
  repointEntries();
  dbPrintf(2, "Memory-block enlarged from %ld up to %ld\n", static_cast<long>(oldSize), static_cast<long>(size));
  _matrixFileHeader->setMatrixBlockSizeOld(size);
  return 1;
}
