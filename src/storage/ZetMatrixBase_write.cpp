// Writing index vectors: the walk down the path and the insertion of new field members.
#include <cstdlib>
#include <cstring>

#include "storage/field_walker.h"
#include "storage/internal/wide_index.h"
#include "storage/internal/write_walk.h"
#include "zetmatrix/frame/debug.h"
#include "zetmatrix/storage/ZetMatrixBase.h"


bool ZetMatrixBase::writePath(int* indexVector, int length, int* last) {
  return writePathFrom(_currentMatrixID, 0, indexVector, length, last);
}

bool ZetMatrixBase::writePathFrom(int start, int startDepth, int* indexVector, int length, int* last) {
  ZetMatrixBaseInfo* info = getMatrixInfo();
  if (!writeWalkAllowed(info, start, startDepth, indexVector, length)) return false;
  const int maxIndex = info->getMaximalMatrixIndex();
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
    if (!stepDownCreating(info->getMemorySearchMethod(), v, &cur)) return false;
    if (cur > getMaximalStack()) _matrixFileHeader->setMaximalStack(cur);
    if (!info->ensureMatrixDimension(i)) return false;
    info->updateMatrixIndexInfo(i, v);
  }
  if (getMaximalStack() < cur)
    dbPrintf(0, "writeMatrixData error: lastelement (%d) > stackPtr (%d)\n", cur, getMaximalStack());
  *last = cur;
  return true;
}

bool ZetMatrixBase::stepDownCreating(int method, int v, int* position) {
  const int cur = *position;
  ZetMatrixBaseElement* e = _matrixData[cur];
  if (e->_offsetToElementInNextDimension == 0) {
    // New dimension: the first member opens a field whose base is pos - v.
    const int pos = findNearestFreeMatrixElement(method);
    if (pos < 0) return false;
    insertFirstMatrixElementInNewDimension(pos, v, cur);
    *position = pos;
    return true;
  }
  const int first = cur + e->_offsetToElementInNextDimension;
  // The new index's position lies a little below first + v (by the first member's index, small
  // in all but sparse fields): fetch those block lines, and the parent tags a new member's
  // neighbours are found by, while the first member's record, which tells the exact position,
  // is still on its way.
  for (long long ahead = static_cast<long long>(first) + v, k = 0; k < 4 && ahead >= 0; ++k, ahead -= 8) {
    if (ahead >= getMatrixBlockSize()) continue;
    __builtin_prefetch(_matrixData + ahead);
    if (k % 2 == 0 && static_cast<size_t>(ahead) < _parentTags.size()) __builtin_prefetch(_parentTags.data() + ahead);
  }
  const int fieldBegin = first - _matrixData[first]->_indexInDimension;
  const long long target = static_cast<long long>(fieldBegin) + v;
  return insertIntoField(method, v, first, fieldBegin, target, position);
}

// The member v of the field below the element at *position (whose first member is at first) is
// placed at target, or wherever its field or the occupying field had to move; *position becomes
// the member's position. An existing member v is only stepped into.
bool ZetMatrixBase::insertIntoField(int method, int v, int first, int fieldBegin, long long target, int* position) {
  int cur = *position;
  const int roots = getMaxNumberOfMatrices();
  int firstMember = first, lastMember = first;
  if (target >= getMatrixBlockSize() || target < roots) {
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
      *position = static_cast<int>(target);
      return true;
    }
    // Only which field is smaller matters: both are counted in lockstep and the walk stops as
    // soon as one of them is complete, so a conflict costs the size of the smaller field.
    int nOwn = 0, nOther = 0, otherFirst = 0, otherLast = 0;
    if (!compareFieldSizes(first, static_cast<int>(target), &nOwn, &firstMember, &lastMember, &nOther, &otherFirst,
                           &otherLast))
      return false;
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
  int ownFirst = cur + _matrixData[cur]->_offsetToElementInNextDimension;
  if (!insertMatrixElementInExistingDimension(static_cast<int>(target), v, ownFirst)) return false;
  ownFirst = cur + _matrixData[cur]->_offsetToElementInNextDimension;
  const int next = ownFirst - _matrixData[ownFirst]->_indexInDimension + v;
  if (next < 0) {
    dbPrintf(0, "hier ist der Fehler2");
    return false;
  }
  *position = next;
  return true;
}

int ZetMatrixBase::writeMatrixData(int* indexVector, int length, long long value) {
  ZetMatrixBaseInfo* info = getMatrixInfo();
  if (info == nullptr || !writeCountersHaveRoom(info, "writeMatrixData")) return 0;
  int position = -1;
  if (!writePath(indexVector, length, &position)) return 0;
  ZetMatrixBaseElement* e = _matrixData[position];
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

namespace {
template <class T>
int writeWide(ZetMatrixBase* m, T* values, int count, long long value, const char* operation) {
  zet::WideIndexVector v;
  if (zet::prepareWide(m->getMatrixInfo(), values, count, operation, &v) != zet::WideStatus::kReady) return 0;
  return m->writeMatrixData(v.data(), v.length(), value);
}
}  // namespace

int ZetMatrixBase::writeMatrixElement32(int* values, int count, long long value) {
  return writeWide(this, values, count, value, "writeMatrixElement32");
}

int ZetMatrixBase::writeMatrixElement64(long long* values, int count, long long value) {
  return writeWide(this, values, count, value, "writeMatrixElement64");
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
  tagParent(position, parent);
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
  // The parent leads to the first member directly; the last member is only needed when the new
  // one does not go in front.
  const int memberParent = member + _matrixData[member]->_offsetToElementInPrevDimension;
  const int first = (_matrixData[member]->_offsetToElementInPrevDimension != 0 && memberParent >= 0 &&
                     memberParent < blockSize && _matrixData[memberParent] != nullptr &&
                     _matrixData[memberParent]->_offsetToElementInNextDimension != 0)
                        ? memberParent + _matrixData[memberParent]->_offsetToElementInNextDimension
                        : getFirstMatrixElementInDimension(member);
  if (first < 0 || first >= blockSize || _matrixData[first] == nullptr) {
    dbPrintf(0, "internal error: unexpected offsetToElementInPrevDimension");
    return 0;
  }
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
  tagParent(position, parent);

  if (position < first) {
    e->_offsetToNextElementInDimension = first - position;
    e->_offsetToPreviousElementInDimension = 0;
    firstElement->_offsetToPreviousElementInDimension = position - first;
    _matrixData[parent]->_offsetToElementInNextDimension = position - parent;
    if (e->_offsetToNextElementInDimension <= 0) {
      dbPrintf(0, "Hier ist des Pudels Kern 1\n");
      return 0;
    }
  } else {
    // The nearest member below the new position: walk the links up from the first member and scan
    // the positions down from the new one at the same time; whichever meets it first wins, so a
    // dense field costs the gap and a sparse one its few links.
    const int q = findPredecessorInField(first, parent, position);
    if (q < 0) {
      dbPrintf(0, "insertMatrixElementInExistingDimension: %d for offsetToPreviousElementInDimension unexpected\n", q);
      return 0;
    }
    const int nextOffset = _matrixData[q]->_offsetToNextElementInDimension;
    if (nextOffset == 0) {
      // Behind the last member.
      e->_offsetToPreviousElementInDimension = q - position;
      e->_offsetToNextElementInDimension = 0;
      _matrixData[q]->_offsetToNextElementInDimension = position - q;
      if (_matrixData[q]->_offsetToNextElementInDimension <= 0) {
        dbPrintf(0, "Hier ist des Pudels Kern 2\n");
        return 0;
      }
      return 1;
    }
    const int r = q + nextOffset;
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

int ZetMatrixBase::findPredecessorInField(int first, int parent, int position) {
  const long long blockSize = getMatrixBlockSize();
  // The tags point at the nearest member below position without touching other fields' records;
  // within kTagScanLimit positions a candidate whose record names the parent is a member. With the
  // tags up to date it is the predecessor, and the link walk below only confirms it.
  constexpr long long kTagScanLimit = 4096;
  long long walk = first;  // a member below position
  if (static_cast<size_t>(position) < _parentTags.size()) {
    const uint8_t tag = zet::parentTagOf(parent);
    // The member above position (when there is one) gets a new back link too: its record is
    // fetched now, alongside the predecessor's, instead of after it.
    const size_t above = _parentTags.size() - static_cast<size_t>(position) - 1;
    if (const void* up = std::memchr(_parentTags.data() + position + 1, tag, above < 256 ? above : 256))
      if (const ZetMatrixBaseElement* e = _matrixData[static_cast<const uint8_t*>(up) - _parentTags.data()])
        __builtin_prefetch(e);
    long long low = position - kTagScanLimit > first ? position - kTagScanLimit : first + 1;
    long long high = position;  // the scan covers [low, high)
    while (high > low) {
      const void* hit = memrchr(_parentTags.data() + low, tag, static_cast<size_t>(high - low));
      if (hit == nullptr) break;
      const long long candidate = static_cast<const uint8_t*>(hit) - _parentTags.data();
      if (parentOf(static_cast<int>(candidate)) == parent) {
        walk = candidate;
        break;
      }
      high = candidate;
    }
  }
  // Forward along the links to the last member below position.
  while (true) {
    const int next = _matrixData[walk]->_offsetToNextElementInDimension;
    if (next < 0 || walk + next >= blockSize) return -1;
    if (next == 0 || walk + next > position) return static_cast<int>(walk);
    walk += next;
    if (_matrixData[walk] == nullptr) return -1;
  }
}

bool ZetMatrixBase::compareFieldSizes(int own, int other, int* nOwn, int* ownFirst, int* ownLast, int* nOther,
                                      int* otherFirst, int* otherLast) {
  zet::FieldWalker a(_matrixData, getMatrixBlockSize(), own);
  zet::FieldWalker b(_matrixData, getMatrixBlockSize(), other);
  while (!a.done() && !b.done()) {
    if (!a.step() || !b.step()) return false;
  }
  // The smaller field (or the own one on a tie) is complete; finish the own one only when the own
  // one is to move, that is when the other is not strictly smaller.
  if (b.done() && !a.done()) {
    *nOther = b.count();
    *otherFirst = b.first();
    *otherLast = b.last();
    *nOwn = b.count() + 1;  // more than the other: only the comparison is used
    return true;
  }
  while (!a.done())
    if (!a.step()) return false;
  *nOwn = a.count();
  *ownFirst = a.first();
  *ownLast = a.last();
  *nOther = a.count() + (b.done() && b.count() == a.count() ? 0 : 1);
  *otherFirst = b.first();
  *otherLast = b.last();
  return true;
}
