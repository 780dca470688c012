// The linear self-test: every occupied slot of the block, walked up to its root.
//
// Besides the counters it checks the links of every element of the submatrix: the parent chain
// stays inside the block and ends at the root within the current dimension, each sibling link is
// answered by the neighbour's link back and joins members of the same field in ascending order,
// and a first member is the one its parent's child link names.
//
// Cost: the walks come from a memo that looks at every slot once (root_walks.h); a slot whose walk
// fails is walked again for the exact failure. With trim, a written element's phrase is read up
// its parent chain (O(depth)) and its determination degree comes from a memo
// (determination_memo.h).
#include <cstdio>
#include <optional>
#include <vector>

#include "maintenance/root_walks.h"
#include "maintenance/self_test.h"
#include "zetmatrix/frame/debug.h"
#include "zetmatrix/frame/progress.h"

namespace zet::maintenance {
namespace {

// The messages that differ between the levels.
struct LinearTexts {
  const char* leftRange;
  const char* rightRange;
  const char* tooDeep;
  const char* nonRule;
  const char* overallNote;
  const char* writeElements;
  const char* startElements;
  const char* kernelPreProcessed;
};

constexpr LinearTexts kLowerTexts = {
    "error performMatrixLinearTest for matrixID %d: addressOfPreviousElement out of left range: %d\n",
    "error performMatrixLinearTest for matrixID %d: addressOfPreviousElement out right range: %d\n",
    "error in performMatrixLinearTest for matrixID %d: iDim > dimension: %d > %d\n",
    "error matrixLinear-Test for matrix ID %d: point without rule  unexpected for phrase-Matrix\n",
    "matrixLinear-Test: overallWriteCount possibly differs from _numberOfWriteEvents -_numberOfDeleteEvents: %d <-> "
    "%d - %d\n",
    "error matrixLinear-Test: numberOfWriteElementsInMatrix differs from _numberOfWriteElements %d <-> %d",
    "error matrixLinear-Test: numberOfStartElementsInMatrix differs from _numberOfStart %d <-> %d\n",
    "error matrixLinear-Test: getLengthOfKernelPreProcessedSequence = %d unexpected\n",
};
constexpr LinearTexts kFullTexts = {
    "performMatrixLinearTest for matrixID %d: addressOfPreviousElement out of left range: %d\n",
    "performMatrixLinearTest for matrixID %d: addressOfPreviousElement out right range: %d\n",
    "Error in performMatrixLinearTest for matrixID %d: iDim > dimension: %d > %d\n",
    "warning: matrixLinear-Test for matrix ID %d: point without rule  unexpected for phrase-Matrix\n",
    "warning matrixLinear-Test: overallWriteCount possibly differs from _numberOfWriteEvents -_numberOfDeleteEvents: "
    "%d <-> %d - %d\n",
    "error: matrixLinear-Test: numberOfWriteElementsInMatrix differs from _numberOfWriteElements %d <-> %d",
    "error:matrixLinear-Test: numberOfStartElementsInMatrix differs from _numberOfStart %d <-> %d\n",
    "error matrixLinear-Test: getLengthOfKernelPreProcessedSequence = %d unexpected\n",
};

bool validSlot(const ZetMatrixBase& m, long long p) {
  return p >= 0 && p < m.getMatrixBlockSize() && m.getMatrixData()[p] != nullptr;
}

// The sibling and child links of the element at position (of the current submatrix).
bool fieldLinksHold(const ZetMatrixBase& m, int position) {
  ZetMatrixBaseElement* const* data = m.getMatrixData();
  const ZetMatrixBaseElement* e = data[position];
  const long long parent = static_cast<long long>(position) + e->_offsetToElementInPrevDimension;
  const long long fieldBegin = static_cast<long long>(position) - e->_indexInDimension;
  auto sameField = [&](long long q) {
    const ZetMatrixBaseElement* s = data[q];
    return q + s->_offsetToElementInPrevDimension == parent && q - s->_indexInDimension == fieldBegin;
  };
  if (e->_offsetToNextElementInDimension != 0) {
    const long long next = static_cast<long long>(position) + e->_offsetToNextElementInDimension;
    if (!validSlot(m, next) || !sameField(next) || next <= position ||
        next + data[next]->_offsetToPreviousElementInDimension != position)
      return false;
  }
  if (e->_offsetToPreviousElementInDimension != 0) {
    const long long prev = static_cast<long long>(position) + e->_offsetToPreviousElementInDimension;
    if (!validSlot(m, prev) || !sameField(prev) || prev >= position ||
        prev + data[prev]->_offsetToNextElementInDimension != position)
      return false;
  } else if (parent + data[parent]->_offsetToElementInNextDimension != position) {
    return false;
  }
  if (e->_offsetToElementInNextDimension != 0) {
    const long long child = static_cast<long long>(position) + e->_offsetToElementInNextDimension;
    if (!validSlot(m, child) || child + data[child]->_offsetToElementInPrevDimension != position) return false;
  }
  return true;
}

// True when the element at handle lies in submatrix id, at most dimension (of the submatrix it
// must belong to) below its root. walks answers for the slots up to top within a longer limit.
bool belongsTo(const ZetMatrixBase& m, RootWalks& walks, int top, int handle, int id, int dimension) {
  if (!validSlot(m, handle) || handle < m.getMaxNumberOfMatrices()) return false;
  if (handle <= top) {
    const RootWalks::Result r = walks.of(handle);
    if (r.clean) return r.ownRoot && r.depth <= dimension;
  }
  const Walk w = walkToRoot(m, handle, dimension, nullptr);
  return w.end == WalkEnd::kRoot && w.root == id;
}

// The full level's checks of a symbol carried by the element at position.
bool symbolHolds(ZetMatrix& full, RootWalks& walks, int top, int position, int symbol) {
  const int id = full.getCurrentMatrixID();
  const int up = full.getMatrixFullInfo()->getCurrentMatrixIDLevelUp();
  if (up < 0 || up >= full.getMaxNumberOfMatrices()) {
    dbPrintf(5, "warning performMatrixLinearTest for matrixID %d: symbol %d found but symbol level matrix does not exist\n",
             id, symbol);
    // Text learned at the full level gives its words symbols before any symbol level is built:
    // without a level-up link there is nothing to hold them against. A link that names no
    // submatrix is damage.
    return up == -1;
  }
  const int entry = full.getSymbolEntryPosition(up, symbol);
  const int down = entry >= 0 ? full.getFullElement(entry)->_symbolDownLinkHandle : -1;
  if (down < 1) {
    dbPrintf(0, "error performMatrixLinearTest for matrixID %d: symbol %d found, but downHandle %d is invalid!\n", id,
             symbol, down);
    return false;
  }
  if (!belongsTo(full, walks, top, down, id, full.getMatrixInfo()->getCurrentDimension())) {
    dbPrintf(0,
             "error performMatrixLinearTest for matrixID %d: symbol %d found, but downHandle %d does not belong to a "
             "valid entry in basic level matrixID %d!\n",
             id, symbol, down, id);
    return false;
  }
  if (down != position) {
    dbPrintf(0,
             "error performMatrixLinearTest for matrixID %d: symbol %d found, but downHandle %d does not match "
             "addressOfElement %d!\n",
             id, symbol, down, position);
    return false;
  }
  return true;
}

// The full level's checks of a downlink carried by the element at position (a symbol entry).
bool downlinkHolds(ZetMatrix& full, int down) {
  const int id = full.getCurrentMatrixID();
  const int levelDown = full.getMatrixFullInfo()->getCurrentMatrixIDLevelDown();
  if (levelDown < 0) {
    dbPrintf(0, "error performMatrixLinearTest for matrixID %d: downlinkHandle %d found basic level matrix does not exist\n",
             id, down);
    return false;
  }
  if (down < 0) {
    dbPrintf(0, "error performMatrixLinearTest for matrixID %d: downHandle %d is invalid!\n", id, down);
    return false;
  }
  if (!validSlot(full, down)) {
    dbPrintf(0, "error performMatrixLinearTest for matrixID %d: downHandle %d points to NULL element!\n", id, down);
    return false;
  }
  const int symbol = full.getFullElement(down)->_symbolID;
  if (symbol <= 0) {
    dbPrintf(0, "error performMatrixLinearTest for matrixID %d: downHandle %d points to element without symbol!\n", id,
             down);
    return false;
  }
  const int entry = full.getSymbolEntryPosition(id, symbol);
  if (entry < 0 || full.getFullElement(entry)->_symbolDownLinkHandle != down) {
    dbPrintf(0, "error performMatrixLinearTest for matrixID %d: downHandle %d points to element with invalid symbol %d !\n",
             id, down, symbol);
    return false;
  }
  return true;
}

// The record's counters against what the test counted: the sum of the write counts is taken
// from the count, and the medium levels repair the end elements; the medium level's statistics
// are stored from the tally on the way.
bool countersAgree(TestedMatrix t, ZetMatrixBaseInfo* info, const Tally& tally, const LinearTexts& texts, bool trim) {
  bool passed = true;
  info->setNumberOfWriteCounts(static_cast<int>(tally.writeCounts));
  if (info->getNumberOfDeleteEvents() == 0 && tally.writeCounts != info->getNumberOfWriteEvents())
    dbPrintf(1, texts.overallNote, static_cast<int>(tally.writeCounts), info->getNumberOfWriteEvents(),
             info->getNumberOfDeleteEvents());
  if (tally.writeElements != info->getNumberOfWriteElements()) {
    dbPrintf(0, texts.writeElements, tally.writeElements, info->getNumberOfWriteElements());
    passed = false;
  }
  if (tally.endElements != info->getNumberOfEndElements()) {
    if (t.medium == nullptr) {
      dbPrintf(0, "error matrixLinear-Test: numberOfEndElementsInMatrix differs from _numberOfEndElements %d <-> %d\n",
               tally.endElements, info->getNumberOfEndElements());
      passed = false;
    } else {
      // The medium levels repair this counter.
      dbPrintf(1,
               t.full ? "Warning: matrixLinear-Test: numberOfEndElementsInMatrix differs from _numberOfEndElements %d "
                        "<-> %d\n"
                      : "warning:  matrixLinear-Test: numberOfEndElementsInMatrix differs from _numberOfEndElements "
                        "%d <-> %d\n",
               tally.endElements, info->getNumberOfEndElements());
      info->setNumberOfEndElements(tally.endElements);
    }
  }
  if (t.medium != nullptr) {
    ZetMatrixMediumInfo* mediumInfo = t.medium->getMatrixMediumInfo();
    if (tally.startElements != mediumInfo->getNumberOfStartElements()) {
      dbPrintf(0, texts.startElements, tally.startElements, mediumInfo->getNumberOfStartElements());
      passed = false;
    }
    if (trim && mediumInfo->getLengthOfKernelOriginalSequence() < 0) {
      dbPrintf(0, "error matrixLinear-Test: getLengthOfKernelOriginalSequence = %d unexpected\n",
               mediumInfo->getLengthOfKernelOriginalSequence());
      passed = false;
    }
    if (trim && mediumInfo->getLengthOfKernelPreProcessedSequence() < 0) {
      dbPrintf(0, texts.kernelPreProcessed, mediumInfo->getLengthOfKernelPreProcessedSequence());
      passed = false;
    }
    storeStatistics(t, tally, trim);
  }
  if (t.full != nullptr && tally.symbols != t.full->getMatrixFullInfo()->getNumberOfSymbols()) {
    dbPrintf(0, "error: matrixLinear-Test: numberOfSymbols differs from _numberOfSymbols %d <-> %d\n", tally.symbols,
             t.full->getMatrixFullInfo()->getNumberOfSymbols());
    passed = false;
  }
  return passed;
}

}  // namespace

int linearTest(TestedMatrix t, int* numberOfWriteElements, int* numberOfEndElements, int trim) {
  ZetMatrixBase& m = t.m;
  const LinearTexts& texts = t.full ? kFullTexts : kLowerTexts;
  const int id = m.getCurrentMatrixID();
  dbPrintf(1, "begin performMatrixLinearTest for matrixID %d...\n", id);
  dbPrintf(1, trim ? "matrix will be trimmed...\n" : "matrix will not be trimmed...\n");
  ZetMatrixBaseInfo* info = m.getMatrixInfo();
  if (info == nullptr || isEmptySubmatrix(m)) {
    if (t.full)
      dbPrintf(1, "performMatrixLinearTest: matrix with ID %d is empty!\n", id);
    else
      dbPrintf(1, "performMatrixLinearTest: matrix is empty!\n");
    return -1;
  }
  bool passed = true;
  const int dimension = info->getCurrentDimension();
  Tally tally(dimension, info->getMaximalMatrixIndex());
  ZetMatrixBaseElement** data = m.getMatrixData();
  const int roots = m.getMaxNumberOfMatrices();
  const int top = m.getMaximalStack() >= m.getMatrixBlockSize() ? m.getMatrixBlockSize() - 1 : m.getMaximalStack();
  const int deepest = deepestDimension(m);
  std::vector<int> phrase(static_cast<size_t>(deepest) + 1);

  RootWalks walks(m, deepest);
  std::optional<DeterminationMemo> determination;
  if (trim && t.medium != nullptr) determination.emplace(*t.medium);

  char caption[80];
  std::snprintf(caption, sizeof caption, "performMatrixLinearTest for matrixID %d with %d items...", id, top - roots + 1);
  setProgressCaption(caption);
  for (int p = roots; p <= top; ++p) {
    if (((p - roots) & 15) == 0) matrixProgressDisplay(p - roots, top - roots + 1);
    const ZetMatrixBaseElement* e = data[p];
    if (e == nullptr) continue;
    tally.highestSlot = p;
    const RootWalks::Result r = walks.of(p);
    if (r.clean && !r.ownRoot) continue;
    int depth = r.depth;
    if (!r.clean) {
      // Walked again for the way it fails.
      const Walk walk = walkToRoot(m, p, deepest, nullptr);
      switch (walk.end) {
        case WalkEnd::kLeftRange: dbPrintf(0, texts.leftRange, id, walk.badSlot); passed = false; continue;
        case WalkEnd::kRightRange:
        case WalkEnd::kEmptySlot: dbPrintf(0, texts.rightRange, id, walk.badSlot); passed = false; continue;
        case WalkEnd::kTooDeep: dbPrintf(0, texts.tooDeep, id, walk.depth + 1, deepest); passed = false; continue;
        case WalkEnd::kRoot: break;
      }
      if (walk.root != id) continue;
      depth = walk.depth;
    }
    if (depth > dimension) {
      dbPrintf(0, texts.tooDeep, id, depth, dimension);
      passed = false;
      continue;
    }
    if (!fieldLinksHold(m, p)) {
      dbPrintf(0, "error performMatrixLinearTest for matrixID %d: broken field link at position %d\n", id, p);
      passed = false;
    }
    if (t.full != nullptr) {
      const ZetMatrixElement* fe = t.full->getFullElement(p);
      if (fe->_symbolID > 0) {
        ++tally.symbols;
        passed &= symbolHolds(*t.full, walks, top, p, fe->_symbolID);
      }
      if (fe->_symbolDownLinkHandle != 0) passed &= downlinkHolds(*t.full, fe->_symbolDownLinkHandle);
    }
    if (e->_writeCount <= 0) continue;
    if (t.medium != nullptr && t.medium->getMediumElement(p)->_writeCountWithoutPredecessor > 0) ++tally.startElements;
    // Only trim reads the phrase (index bounds, rules).
    if (trim) walkToRoot(m, p, deepest, phrase.data());
    const bool reached = determination && DeterminationMemo::lookupReaches(m, p, depth);
    passed &= countWritten(t, tally, p, phrase.data(), depth, determination ? &*determination : nullptr, reached,
                           trim != 0, texts.nonRule) == Counted::kPassed;
  }
  matrixProgressDisplay(top - roots + 1, top - roots + 1);

  if (trim)
    passed &= trimMatrix(t, tally, "matrixLinear-Test: trimmedStack >= _maximalstack unexpected\n",
                         "matrixLinear-Test: _matrixBlockSize reduced from %d to %d items\n",
                         "error in performMatrixLinearTest: dimension would grow\n");
  passed &= countersAgree(t, info, tally, texts, trim != 0);
  if (numberOfWriteElements) *numberOfWriteElements = tally.writeElements;
  if (numberOfEndElements) *numberOfEndElements = tally.endElements;
  return passed ? 1 : 0;
}

}  // namespace zet::maintenance
