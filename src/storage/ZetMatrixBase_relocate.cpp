// Relocation of fields, the free-position search and the growth of the element block.
#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "zetmatrix/frame/debug.h"
#include "zetmatrix/frame/random.h"
#include "zetmatrix/storage/ZetMatrixBase.h"

namespace zet {
// A field on its way to new positions: its members' positions (ascending), its ends, and the new
// index's position when the move makes room for one.
struct FieldMove {
  const std::vector<int>& members;
  int first, last, target;
  bool withNewIndex;
  // The span the moved field must fit, the new index included.
  long long lowest, highest;
};
}  // namespace zet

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
  if (!collectFieldMembers(first, numberOfItems, _moveScratch)) return 0;
  const zet::FieldMove move{_moveScratch,
                            first,
                            last,
                            target,
                            withNewIndex != 0,
                            withNewIndex && target < first ? target : first,
                            withNewIndex && target > last ? target : last};
  long long offset = 0;
  switch (findNearbyOffset(memorySearchMethod, move, numberOfItems, fieldBegin, &offset)) {
    case NearbySearch::kFound:
      break;
    case NearbySearch::kCrowded:
      offset = offsetAboveMaximalStack(move, fieldBegin);
      if (offset == 0) return 0;
      break;
    case NearbySearch::kFailed:
      return 0;
  }
  return relocateField(first, last, numberOfItems, static_cast<int>(offset), fieldBegin, anElement, firstElement,
                       lastElement, withNewIndex);
}

bool ZetMatrixBase::collectFieldMembers(int first, int numberOfItems, std::vector<int>& members) {
  // A position taken by an element whose parent is this field's parent is a member, so the
  // placement test only needs this list and the block's pointers, never the records of other fields.
  members.clear();
  long long m = first;
  for (int k = 0; k < numberOfItems; ++k) {
    members.push_back(static_cast<int>(m));
    const int next = _matrixData[m]->_offsetToNextElementInDimension;
    if (next <= 0) break;
    m += next;
    if (m >= getMatrixBlockSize() || _matrixData[m] == nullptr) {
      dbPrintf(0, "moveFieldToFreePosition: broken field at %d\n", static_cast<int>(m));
      return false;
    }
  }
  return true;
}

bool ZetMatrixBase::isOwnOrFree(const zet::FieldMove& move, long long position) const {
  // Members lie between the field's ends: a taken position outside them is another field's.
  return _matrixData[position] == nullptr ||
         (position >= move.first && position <= move.last &&
          std::binary_search(move.members.begin(), move.members.end(), static_cast<int>(position)));
}

bool ZetMatrixBase::fieldFitsAt(const zet::FieldMove& move, long long d) const {
  bool fits = !move.withNewIndex || isOwnOrFree(move, move.target + d);
  for (size_t k = 0; fits && k < move.members.size(); ++k)
    fits = isOwnOrFree(move, move.members[k] + d) && (move.withNewIndex || move.members[k] + d != move.target);
  return fits;
}

// Candidate offsets: nearest first, alternating left and right (methods 0 and 1), leftwards
// before rightwards (method 2), rightwards only (method 3). A side is closed once its limit is
// reached; with no side open the block grows and the search goes on to the right.
// The nearby search is bounded: in a densely filled region a free window may lie far away, and
// testing every offset up to it would make a move cost the distance instead of the field's size.
// After that many candidates it answers kCrowded, and the field goes above the maximal stack.
ZetMatrixBase::NearbySearch ZetMatrixBase::findNearbyOffset(int memorySearchMethod, const zet::FieldMove& move,
                                                            int numberOfItems, int* fieldBegin, long long* offset) {
  const int roots = getMaxNumberOfMatrices();
  const bool leftAllowed = memorySearchMethod != 3;
  bool leftLimit = !leftAllowed, rightLimit = false;
  long long nextLeft = 1, nextRight = 1;
  bool preferLeft = true;
  // The fuller the block, the longer the search before a field goes above the maximal stack: a
  // jump costs nothing while there is room above, but once the stack nears the block's limit every
  // jump uses up positions that only the slow search for a free window could give back. The budget
  // grows with the cube of the share of the limit the stack has taken (x513 at a half, x2987 at
  // nine tenths).
  const double taken = static_cast<double>(getMaximalStack()) / static_cast<double>(_blockSizeLimit);
  const long long nearbyCandidates =
      static_cast<long long>(static_cast<double>(16 + 2LL * numberOfItems) * (1.0 + 4096.0 * taken * taken * taken));
  long long tried = 0;
  while (true) {
    if (++tried > nearbyCandidates && move.lowest <= getMaximalStack() && move.highest < getMatrixBlockSize() &&
        getMaximalStack() + 1LL - move.lowest + move.highest < _blockSizeLimit)
      return NearbySearch::kCrowded;
    if (leftLimit && rightLimit) {
      if (!expandMatrixBlock(0)) {
        dbPrintf(0, "internal error from MoveField: _matrixBlockSize too small, *fieldBegin, iOffset: %ld %ld\n",
                 static_cast<long>(*fieldBegin), static_cast<long>(nextRight));
        return NearbySearch::kFailed;
      }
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
    const long long blockSize = getMatrixBlockSize();
    if (move.first + d < roots || (move.withNewIndex && move.target + d < roots)) {
      leftLimit = true;
      continue;
    }
    if (move.last + d >= blockSize || (move.withNewIndex && move.target + d >= blockSize)) {
      rightLimit = true;
      if (d > 0) nextRight = d;  // retry this offset once the block has grown
      continue;
    }
    // Accept d when every member lands on a free position or one of its own field, and the new
    // index's position (withNewIndex) likewise; without a new index the vacated position is kept.
    bool accepted = !move.withNewIndex || isOwnOrFree(move, move.target + d);
    for (size_t k = 0; accepted && k < move.members.size(); ++k) {
      const long long to = move.members[k] + d;
      if (to < roots || to >= blockSize) {
        dbPrintf(0, to < roots ? "internal error: anElement+iOffset < 0!\n" : "internal error: anElement+iOffset > blockSize!\n");
        dbPrintf(0, "iOffset, leftLimit,rightLimit: %d %d %d\n", static_cast<int>(d), leftLimit, rightLimit);
        return NearbySearch::kFailed;
      }
      accepted = isOwnOrFree(move, to) && (move.withNewIndex || to != move.target);
    }
    if (!accepted) continue;
    *offset = d;
    return NearbySearch::kFound;
  }
}

// The top of the used region is the least crowded: try the offsets that put the field up to half
// its span below the maximal stack first (this refills the gaps earlier moves left there), then the
// first one above it, which is always free. Grows the block as far as the offset needs; 0 when
// it cannot.
long long ZetMatrixBase::offsetAboveMaximalStack(const zet::FieldMove& move, int* fieldBegin) {
  const int roots = getMaxNumberOfMatrices();
  const long long span = move.highest - move.lowest + 1;
  const long long above = getMaximalStack() + 1LL - move.lowest;
  long long jump = above;
  for (long long d = above - span / 2; d < above; ++d) {
    if (d == 0 || move.lowest + d < roots || move.highest + d >= getMatrixBlockSize()) continue;
    if (fieldFitsAt(move, d)) {
      jump = d;
      break;
    }
  }
  while (move.highest + jump >= getMatrixBlockSize()) {
    if (!expandMatrixBlock(static_cast<int>(move.highest + jump + 1))) {
      dbPrintf(0, "internal error from MoveField: _matrixBlockSize too small, *fieldBegin, iOffset: %ld %ld\n",
               static_cast<long>(*fieldBegin), static_cast<long>(jump));
      return 0;
    }
  }
  return jump;
}

int ZetMatrixBase::relocateField(int first, int last, int numberOfItems, int offset, int* fieldBegin, int* anElement,
                                 int* firstElement, int* lastElement, int withNewIndex) {
  {
    const long long blockSize = getMatrixBlockSize();
    const int parent = first + _matrixData[first]->_offsetToElementInPrevDimension;
    long long m;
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
          tagParent(child, m + offset);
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
        vacate(static_cast<int>(m));
        place(static_cast<int>(m + offset), member);
        tagParent(m + offset, parent);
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
        vacate(static_cast<int>(m));
        place(static_cast<int>(m + offset), member);
        tagParent(m + offset, parent);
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
  if (_freeSearch.sequentialPointer < roots) _freeSearch.sequentialPointer = roots;
  if (_freeSearch.lastFoundCopy < roots) _freeSearch.lastFoundCopy = roots;
  const int blockSize = getMatrixBlockSize();
  int start;
  switch (memorySearchMethod) {
    case 0: {
      const double r = static_cast<double>(_matrixFileHeader->getSystemRandomValue());
      const int from = _freeSearch.lastFoundCopy;
      start = from + static_cast<int>(r / 2147483647.0 * static_cast<double>(blockSize - from));
      break;
    }
    case 1:
      start = _freeSearch.sequentialPointer;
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
  int found = findIndexOfNearestFreeElement(start, &_freeSearch.lastFoundCopy);
  if (found >= 0 && _matrixData[found] != nullptr) {
    // The occupancy bitmap disagrees with the block (someone filled it without place()): recount
    // it and search again rather than hand out a taken position.
    dbPrintf(1, "findNearestFreeMatrixElement: occupancy map out of date, recounting\n");
    rebuildOccupancySummary();
    found = findIndexOfNearestFreeElement(start, &_freeSearch.lastFoundCopy);
    if (found >= 0 && _matrixData[found] != nullptr) return -1;
  }
  if (memorySearchMethod == 1 && found >= 0) _freeSearch.sequentialPointer = found;
  return found;
}

int ZetMatrixBase::findIndexOfNearestFreeElement(int start, int* lastFound) {
  ZetMatrixBaseInfo* info = getMatrixInfo();
  if (info == nullptr || _matrixData == nullptr) return -1;
  const int roots = getMaxNumberOfMatrices();
  if (_freeSearch.lastFound < roots) _freeSearch.lastFound = roots;
  ++_freeSearch.calls;
  if (start == -1 || _freeSearch.calls > 1024) {
    // Full scan: leave a margin of free positions before the one returned.
    _freeSearch.calls = 0;
    _freeSearch.lastFound = roots;
    const int method = info->getMemorySearchMethod();
    int skip = 0;
    if (method == 2 || method == 3) skip = 1;
    else if (method == 1) skip = static_cast<int>(getMatrixStackPointer() * 0.01);
    else if (method == 0) skip = static_cast<int>(getMatrixBlockSize() * 0.01);
    const int blockSize = getMatrixBlockSize();
    int p = findEmptyPosition(_lowestFreeCandidate > roots ? _lowestFreeCandidate : roots, 0);
    _lowestFreeCandidate = p;
    if (skip > 0 && p < blockSize) p = findEmptyPosition(p, skip);
    if (p < blockSize) {
      _freeSearch.lastFound = p;
      if (lastFound) *lastFound = _freeSearch.lastFound;
      return p;
    }
    const int oldSize = blockSize;
    if (!expandMatrixBlock(0)) {
      dbPrintf(0, "error from findFreeFieldBegin: Could not expand _matrixBlockSize , Search failed\n");
      return -1;
    }
    for (p = oldSize; p < getMatrixBlockSize(); ++p) {
      if (_matrixData[p] == nullptr) {
        _freeSearch.lastFound = p;
        if (lastFound) *lastFound = _freeSearch.lastFound;
        return p;
      }
    }
    return -1;
  }

  if (start < -1 || start >= getMatrixBlockSize()) start = _freeSearch.lastFound;
  if (start < roots) return -1;
  int c = start > _freeSearch.lastFound ? start : _freeSearch.lastFound;
  if (c < getMatrixBlockSize() && _matrixData[c] == nullptr) return c;
  if (info->getNumberOfMatrixElements() > static_cast<int>(0.9 * getMatrixBlockSize())) {
    if (!expandMatrixBlock(0)) {
      dbPrintf(0, "error from findFreeFieldBegin: Could not expand _matrixBlockSize , Search failed\n");
      return -1;
    }
  }
  if (c >= getMatrixBlockSize()) c = getMatrixBlockSize() - 1;
  // The nearest empty position around c, looking left before right at equal distance (the
  // order -1, +1, -2, +2, ...); root positions are the left edge. Two tight scans give the same
  // answer as stepping through that order one position at a time.
  // Between full scans the centre stays and the answers move outwards from it: the stretch around
  // c known to be full from the last search is not scanned again.
  const int blockSize = getMatrixBlockSize();
  if (_denseCenter != c) {
    _denseCenter = c;
    _denseLow = _denseHigh = c;
  }
  const int right = nextEmptyAbove(_denseHigh, blockSize);
  const long long rightDistance = right < blockSize ? right - c : (1LL << 40);
  const long long leftBound = c - rightDistance > roots ? c - rightDistance : roots;
  const int left = _denseLow > leftBound ? nextEmptyBelow(_denseLow, static_cast<int>(leftBound)) : -1;
  _denseHigh = right - 1;
  _denseLow = left >= 0 ? left + 1 : (_denseLow < leftBound ? _denseLow : static_cast<int>(leftBound));
  if (left >= 0) return left;
  if (right < blockSize) return right;
  // Nothing free on either side: grow the block and go on to the right.
  const int oldSize = blockSize;
  if (!expandMatrixBlock(0)) {
    dbPrintf(0, "error from findFreeFieldBegin: Could not expand _matrixBlockSize , Search failed\n");
    return -1;
  }
  for (int p = oldSize; p < getMatrixBlockSize(); ++p)
    if (_matrixData[p] == nullptr) return p;
  return -1;
}

// The bitmap's word w holds positions 64w ... 64w + 63; a set bit is an occupied position. Bits
// beyond the block size stay clear, so every search bounds its result by the block size.
namespace {
// The count of empty positions is a population count per bitmap word; the x86-64 baseline has no
// instruction for it, so this scan comes in two builds and the loader picks the one the processor
// can run. Not under ThreadSanitizer: the loader calls the chooser before the sanitizer's runtime
// is ready, and an instrumented chooser crashes the program at start.
#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define ZET_THREAD_SANITIZER 1
#endif
#endif
#if defined(__SANITIZE_THREAD__)
#define ZET_THREAD_SANITIZER 1
#endif
#if defined(__x86_64__) && defined(__GNUC__) && defined(__ELF__) && !defined(ZET_THREAD_SANITIZER)
__attribute__((target_clones("popcnt", "default")))
#endif
long long skipEmptyPositions(const uint64_t* bits, size_t words, const uint16_t* occupiedPerGroup, int groupShift,
                             long long p, long long remaining, long long end) {
  const size_t groupWords = size_t{1} << groupShift;
  const long long groupPositions = static_cast<long long>(groupWords) << 6;
  while (p < end) {
    const size_t word = static_cast<size_t>(p) >> 6;
    if (word >= words) break;
    // At the start of a whole group: when all its empty positions are to be skipped, skip it by
    // its count (the same as counting its words one by one).
    if ((p & (groupPositions - 1)) == 0 && word + groupWords <= words) {
      const long long empties = groupPositions - occupiedPerGroup[word >> groupShift];
      if (empties <= remaining) {
        remaining -= empties;
        p += groupPositions;
        continue;
      }
    }
    uint64_t empties = ~bits[word] & (~uint64_t{0} << (p & 63));
    const int count = std::popcount(empties);
    if (count > remaining) {
      // The wanted empty position lies in this word: drop the lower empties one by one.
      for (long long k = 0; k < remaining; ++k) empties &= empties - 1;
      const long long q = static_cast<long long>(word << 6) + std::countr_zero(empties);
      return q < end ? q : end;
    }
    remaining -= count;
    p = static_cast<long long>(word + 1) << 6;
  }
  return end;
}
}  // namespace

int ZetMatrixBase::findEmptyPosition(int from, int skip) const {
  const int blockSize = getMatrixBlockSize();
  return static_cast<int>(skipEmptyPositions(_occupiedBits.data(), _occupiedBits.size(), _occupiedPerGroup.data(),
                                              kWordsPerGroupShift, from < 0 ? 0 : from, skip, blockSize));
}

// The nearest-free search passes dense stretches: a whole group that is full is passed by its
// count instead of 64 bitmap words.
int ZetMatrixBase::nextEmptyAbove(int position, int end) const {
  constexpr long long kGroupPositions = 64LL << kWordsPerGroupShift;
  long long p = static_cast<long long>(position) + 1;
  while (p < end) {
    const size_t word = static_cast<size_t>(p) >> 6;
    if (word >= _occupiedBits.size()) return end;
    if ((p & (kGroupPositions - 1)) == 0 && word + (size_t{1} << kWordsPerGroupShift) <= _occupiedBits.size() &&
        _occupiedPerGroup[word >> kWordsPerGroupShift] == kGroupPositions) {
      p += kGroupPositions;
      continue;
    }
    const uint64_t empties = ~_occupiedBits[word] & (~uint64_t{0} << (p & 63));
    if (empties != 0) {
      const long long q = static_cast<long long>(word << 6) + std::countr_zero(empties);
      return q < end ? static_cast<int>(q) : end;
    }
    p = static_cast<long long>(word + 1) << 6;
  }
  return end;
}

int ZetMatrixBase::nextEmptyBelow(int position, int lowest) const {
  constexpr long long kGroupPositions = 64LL << kWordsPerGroupShift;
  long long p = static_cast<long long>(position) - 1;
  while (p >= lowest && p >= 0) {
    const size_t word = static_cast<size_t>(p) >> 6;
    if (word >= _occupiedBits.size()) return -1;
    if (((p + 1) & (kGroupPositions - 1)) == 0 && _occupiedPerGroup[word >> kWordsPerGroupShift] == kGroupPositions) {
      p -= kGroupPositions;
      continue;
    }
    const int bit = static_cast<int>(p & 63);
    const uint64_t below = bit == 63 ? ~uint64_t{0} : ((uint64_t{1} << (bit + 1)) - 1);
    const uint64_t empties = ~_occupiedBits[word] & below;
    if (empties != 0) {
      const long long q = static_cast<long long>(word << 6) + 63 - std::countl_zero(empties);
      return q >= lowest ? static_cast<int>(q) : -1;
    }
    p = static_cast<long long>(word << 6) - 1;
  }
  return -1;
}

void ZetMatrixBase::resizeOccupancySummary() {
  // New positions are empty; the tail bits of the old last word were clear already.
  const size_t oldWords = _occupiedBits.size();
  _occupiedBits.resize((static_cast<size_t>(getMatrixBlockSize()) + 63) >> 6, 0);
  if (_occupiedBits.size() < oldWords) recountOccupiedGroups();  // bits were cut off
  else _occupiedPerGroup.resize((_occupiedBits.size() + (size_t{1} << kWordsPerGroupShift) - 1) >> kWordsPerGroupShift, 0);
  _parentTags.resize(static_cast<size_t>(getMatrixBlockSize()), 0);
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
  if (oldSize > _blockSizeLimit - 1) {
    dbPrintf(0, "error from expandMatrixBlock: Reallocation of _matrixData failed _matrixBlockSize too large: %ld!",
             static_cast<long>(oldSize));
    return 0;
  }
  long long newSize = static_cast<long long>(static_cast<double>(requested > 0 ? requested : oldSize) * kZetGrowthFactor);
  if (newSize > _blockSizeLimit - 1) {
    newSize = _blockSizeLimit;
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
  resizeOccupancySummary();
  repointEntries();
  dbPrintf(1, "Memory-block enlarged from %ld up to %ld\n", static_cast<long>(oldSize), static_cast<long>(newSize));
  return 1;
}

int ZetMatrixBase::setBlockSizeLimit(int limit) {
  if (limit < 1 || limit > kZetMaximalBlockSize || limit < getMatrixBlockSize()) return 0;
  _blockSizeLimit = limit;
  return 1;
}

int ZetMatrixBase::setInitialMatrixBlocksize(int size) {
  if (_matrixFileHeader == nullptr) return 0;
  const int oldSize = getMatrixBlockSize();
  if (size <= 0 || size > _blockSizeLimit) {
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
  rebuildOccupancySummary();
  repointEntries();
  dbPrintf(2, "Memory-block enlarged from %ld up to %ld\n", static_cast<long>(oldSize), static_cast<long>(size));
  _matrixFileHeader->setMatrixBlockSizeOld(size);
  return 1;
}
