// The consistency self-test: the tree walked down from the root by index arithmetic.
//
// At each depth the index runs from the recorded minimal to the recorded maximal index of that
// depth; the candidate for index x under a parent is the slot (base of the parent's child field +
// x), accepted when it is occupied, inside the used block and owned by that parent. An element the
// sibling links reach but the recorded bounds do not (or one hanging from another parent) is
// therefore missed, and the counters tell.
//
// Cost: the walk is first counted in block order (accepted_slots.h), which reads the block front to
// back; only where the order of its messages could matter (a message, an error that stops it, the
// library asked for a determination degree) does it walk in tree order, taking a parent's
// candidates from the slots grouped by their parent link (child_lists.h) instead of trying every
// index between the bounds. Either way it accepts the same slots; the determination degrees come
// from a memo (determination_memo.h).
#include <algorithm>
#include <optional>
#include <span>
#include <vector>

#include "maintenance/accepted_slots.h"
#include "maintenance/child_lists.h"
#include "maintenance/self_test.h"
#include "zetmatrix/frame/debug.h"

namespace zet::maintenance {
namespace {

// One parent whose child field is being walked.
struct Frame {
  int parent;
  long long fieldBegin;
  long long x;     // the first index to accept: the recorded minimum, cut at the root's slot
  long long last;  // the last index to accept: the recorded maximum, cut at the end of the used block
  int depth;       // depth of the children (1 for the root's)
  std::span<const int> candidates;  // the slots whose parent link names parent, ascending
  size_t next;                      // the next candidate to try
  // The lookup of a child's phrase from the root reaches the child when the child is this field's
  // member with its own index (DeterminationMemo::degree).
  bool lookupReachesField;
};

bool otherSubmatrixHoldsData(const ZetMatrixBase& m) {
  ZetMatrixBaseInfo** infos = m.getMatrixInfoArray();
  for (int k = 1; k < m.getMaxNumberOfMatrices(); ++k)
    if (infos[k] != nullptr && !infos[k]->isEmpty()) return true;
  return false;
}

int occupiedSlots(const ZetMatrixBase& m) {
  ZetMatrixBaseElement* const* data = m.getMatrixData();
  const int top = m.getMaximalStack() >= m.getMatrixBlockSize() ? m.getMatrixBlockSize() - 1 : m.getMaximalStack();
  int count = 0;
  for (int p = m.getMaxNumberOfMatrices(); p <= top; ++p) count += data[p] != nullptr;
  return count;
}

// All submatrices share the block: the occupied slots answer the sum of their element counters.
int countedElements(const ZetMatrixBase& m) {
  ZetMatrixBaseInfo** infos = m.getMatrixInfoArray();
  int sum = 0;
  for (int k = 0; k < m.getMaxNumberOfMatrices(); ++k)
    if (infos[k] != nullptr) sum += infos[k]->getNumberOfMatrixElements();
  return sum;
}

// The walk counted in block order: every accepted slot once, nothing printed. False when the
// order of the walk matters (the tally is then incomplete).
// Counts a slot's start element and symbol; false when its symbol has an illegal down handle
// (said as an error when `report`).
bool countStartAndSymbol(TestedMatrix t, Tally& tally, int position, bool report) {
  if (t.medium != nullptr && t.medium->getMediumElement(position)->_writeCountWithoutPredecessor > 0)
    ++tally.startElements;
  if (t.full == nullptr) return true;
  const ZetMatrixElement* fe = t.full->getFullElement(position);
  if (fe->_symbolID <= 0) return true;
  ++tally.symbols;
  if (fe->_symbolDownLinkHandle >= 0) return true;
  if (report)
    dbPrintf(0, "error performMatrixConsistencyTest: symbol %d with illegal handle %d found!\n", fe->_symbolID,
             fe->_symbolDownLinkHandle);
  return false;
}

bool countInBlockOrder(TestedMatrix t, Tally& tally, DeterminationMemo* rules) {
  ZetMatrixBase& m = t.m;
  const ZetMatrixBaseInfo* info = m.getMatrixInfo();
  const int id = m.getCurrentMatrixID();
  ZetMatrixBaseElement** data = m.getMatrixData();
  const int top = static_cast<int>(std::min<long long>(m.getMaximalStack(), m.getMatrixBlockSize() - 1));
  AcceptedSlots accepted(m, info->getCurrentDimension(), info->getMinimalIndices(), info->getMaximalIndices());
  if (!accepted.rootStaysRoot()) return false;
  for (int position = id + 1; position <= top; ++position) {
    const ZetMatrixBaseElement* e = data[position];
    if (e == nullptr) continue;
    AcceptedSlots::Result r;
    if (!accepted.resolve(position, &r)) return false;
    if (!r.accepted) continue;
    if (!countStartAndSymbol(t, tally, position, false)) return false;
    if (e->_writeCount > 0 &&
        countWritten(t, tally, position, nullptr, r.depth, rules, r.reached, false, nullptr) != Counted::kPassed)
      return false;
  }
  return true;
}

// The walk in tree order, with its messages. False when it stopped with an error (the test fails
// at once).
bool walkInTreeOrder(TestedMatrix t, Tally& tally, DeterminationMemo* rules, bool trim, bool* passed) {
  ZetMatrixBase& m = t.m;
  const ZetMatrixBaseInfo* info = m.getMatrixInfo();
  const int id = m.getCurrentMatrixID();
  const int dimension = info->getCurrentDimension();
  const int* low = info->getMinimalIndices();
  const int* high = info->getMaximalIndices();
  ZetMatrixBaseElement** data = m.getMatrixData();
  const int stack = m.getMaximalStack();
  const int blockSize = m.getMatrixBlockSize();
  const long long top = std::min<long long>(stack, blockSize - 1);
  // Every candidate of the walk lies in id ... top and names its parent, which lies there too.
  const ChildLists children(m, id, static_cast<int>(std::max<long long>(top, id - 1)));
  std::vector<int> phrase(static_cast<size_t>(dimension) + 1);
  std::vector<Frame> frames;
  frames.reserve(static_cast<size_t>(dimension) + 1);
  auto enter = [&](int parent, int depth, bool reached) -> bool {
    const long long first = static_cast<long long>(parent) + data[parent]->_offsetToElementInNextDimension;
    if (first < 0 || first >= blockSize || data[first] == nullptr) return true;  // the bounds walk finds nothing
    if (depth > dimension) {
      dbPrintf(0, "Error in performMatrixConsistencyTest: iDim > dimension\n");
      return false;
    }
    const long long fieldBegin = first - data[first]->_indexInDimension;
    const int firstOffset = data[first]->_offsetToElementInPrevDimension;
    frames.push_back({parent, fieldBegin, std::max<long long>(low[depth - 1], id - fieldBegin),
                      std::min<long long>(high[depth - 1], top - fieldBegin), depth, children.of(parent), 0,
                      reached && firstOffset != 0 && first + firstOffset == parent});
    return true;
  };
  if (!enter(id, 1, true)) return false;
  while (!frames.empty()) {
    Frame& f = frames.back();
    if (f.next == f.candidates.size()) {
      frames.pop_back();
      continue;
    }
    const int position = f.candidates[f.next++];
    const long long x = position - f.fieldBegin;
    if (x < f.x || x > f.last) continue;
    const int depth = f.depth;
    const ZetMatrixBaseElement* e = data[position];
    phrase[depth - 1] = e->_indexInDimension;
    // A slot met again (the root, or a slot that names itself) has another phrase than its links.
    const bool reached = f.lookupReachesField && position != id && e->_offsetToElementInPrevDimension != 0 &&
                         x == e->_indexInDimension;
    if (trim) tally.highestSlot = std::max(tally.highestSlot, position);
    if (!countStartAndSymbol(t, tally, position, true)) *passed = false;
    if (e->_writeCount > 0 &&
        countWritten(t, tally, position, phrase.data(), depth, rules, reached, trim,
                     "error matrixConsistency-Test: point without rule unexpected for phraseMatrix:\n") !=
            Counted::kPassed)
      *passed = false;
    if (e->_offsetToElementInNextDimension != 0 && !enter(position, depth + 1, reached)) return false;
  }
  return true;
}

// After a trim: the kernel lengths of a medium or full matrix are not negative.
bool kernelLengthsAreValid(TestedMatrix t) {
  bool passed = true;
  ZetMatrixMediumInfo* mediumInfo = t.medium->getMatrixMediumInfo();
  if (mediumInfo->getLengthOfKernelOriginalSequence() < 0) {
    dbPrintf(0, t.full ? "error matrixConsistency-Test: _getLengthOfKernelOriginalSequence = %d unexpected\n"
                       : "error matrixConsistenceTest: getLengthOfKernelOriginalSequence = %d unexpected\n",
             mediumInfo->getLengthOfKernelOriginalSequence());
    passed = false;
  }
  if (mediumInfo->getLengthOfKernelPreProcessedSequence() < 0) {
    dbPrintf(0, t.full ? "error matrixConsistency-Test: _getLengthOfKernelPreProcessedSequence = %d unexpected\n"
                       : "error matrixConsistency-Test: getLengthOfKernelPreProcessedSequence = %d unexpected\n",
             mediumInfo->getLengthOfKernelPreProcessedSequence());
    passed = false;
  }
  return passed;
}

// The record's counters against what the walk counted (the sum of the write counts is corrected
// in the record); the medium level's statistics are stored from the tally on the way.
bool countersAgree(TestedMatrix t, ZetMatrixBaseInfo* info, const Tally& tally) {
  bool passed = true;
  const int overall = static_cast<int>(tally.writeCounts);
  if (info->getNumberOfWriteCounts() != overall) {
    dbPrintf(0, "error matrixConsistencyTest: getNumberOfWriteCounts(%d) != overallWriteCount(%d)!\n",
             info->getNumberOfWriteCounts(), overall);
    info->setNumberOfWriteCounts(overall);
    passed = false;
  }
  if (info->getNumberOfDeleteEvents() == 0 && overall != info->getNumberOfWriteEvents())
    dbPrintf(1,
             "matrixConsistency-Test: overallWriteCount possibly differs from _numberOfWriteEvents "
             "-_numberOfDeleteEvents: %d <-> %d - %d\n",
             overall, info->getNumberOfWriteEvents(), info->getNumberOfDeleteEvents());
  if (tally.writeElements != info->getNumberOfWriteElements()) {
    dbPrintf(0, "error matrixConsistency-Test: numberOfWriteElementsInMatrix differs from _numberOfWriteElements %d <-> %d\n",
             tally.writeElements, info->getNumberOfWriteElements());
    passed = false;
  }
  if (tally.endElements != info->getNumberOfEndElements()) {
    dbPrintf(0, "error matrixConsistency-Test: numberOfEndElementsInMatrix differs from _numberOfEndElements %d <-> %d\n",
             tally.endElements, info->getNumberOfEndElements());
    passed = false;
  }
  if (t.medium != nullptr) {
    const int starts = t.medium->getMatrixMediumInfo()->getNumberOfStartElements();
    if (tally.startElements != starts) {
      dbPrintf(0, "error matrixConsistency-Test: numberOfStartElementsInMatrix differs from _numberOfStart %d <-> %d\n",
               tally.startElements, starts);
      passed = false;
    }
    storeStatistics(t, tally, true);
  }
  if (t.full != nullptr && tally.symbols != t.full->getMatrixFullInfo()->getNumberOfSymbols()) {
    dbPrintf(0, "error matrixConsistency-Test: numberOfSymbolsInMatrix differs from _numberOfSymbols %d <-> %d\n",
             tally.symbols, t.full->getMatrixFullInfo()->getNumberOfSymbols());
    passed = false;
  }
  return passed;
}

// The occupied slots against the element counters of all submatrices: an error at the basic
// level, a possible one above it (where the test only says so).
bool occupiedSlotsAgree(TestedMatrix t) {
  const int occupied = occupiedSlots(t.m);
  const int counted = countedElements(t.m);
  if (occupied == counted) return true;
  if (t.medium == nullptr) {
    dbPrintf(0, "error matrixConsistency-Test:: numberOfOccupiedPositions differs from _numberOfElements: %d<->%d\n",
             occupied, counted);
    return false;
  }
  dbPrintf(1,
           t.full ? "possibly error matrixConsistency-Test:: numberOfOccupiedPositions differs from "
                    "_numberOfElements: %d<->%d\n"
                  : "possibly error : matrixConsistency-Test:: numberOfOccupiedPositions differs from "
                    "_numberOfElements: %d<->%d\n",
           occupied, counted);
  return true;
}

}  // namespace

int consistencyTest(TestedMatrix t, int* numberOfWriteElements, int* numberOfEndElements, int trim) {
  ZetMatrixBase& m = t.m;
  const int id = m.getCurrentMatrixID();
  dbPrintf(1, "begin performMatrixConsistencyTest for matrixID %d...\n", id);
  if (trim) {
    dbPrintf(1, "matrix will be trimmed...\n");
    if (otherSubmatrixHoldsData(m)) {
      dbPrintf(1,
               "ConsistencyTestparameter trim = 1 set to 0: matrix will not be trimmed because matrix contains more "
               "than 1 sub matrices...\n");
      trim = 0;
    }
  }
  ZetMatrixBaseInfo* info = m.getMatrixInfo();
  if (info == nullptr || isEmptySubmatrix(m)) {
    dbPrintf(1, "PerformMatrixConsistencyTest: matrix is empty!\n");
    return -1;
  }
  bool passed = true;
  const int dimension = info->getCurrentDimension();
  Tally tally(dimension, info->getMaximalMatrixIndex());
  std::optional<DeterminationMemo> determination;
  if (t.medium != nullptr) determination.emplace(*t.medium);
  DeterminationMemo* rules = determination ? &*determination : nullptr;
  // Counted in block order when nothing needs the tree order (trim reads every phrase, which the
  // walk in tree order has at hand).
  if (trim || !countInBlockOrder(t, tally, rules)) {
    tally = Tally(dimension, info->getMaximalMatrixIndex());
    if (!walkInTreeOrder(t, tally, rules, trim != 0, &passed)) return 0;
  }

  if (trim) {
    passed &= trimMatrix(t, tally, "error matrixConsistency-Test: trimmedStack >= matrix->_matrixFileHeader->_maximalStack unexpected\n",
                         t.medium ? "matrixConsistency-Test: _matrixBlockSize reduced from %d to %d items\n"
                                  : "error matrixConsistency-Test: _matrixBlockSize reduced from %d to %d items\n",
                         "error matrixConsistency-Test: _currentDimension < newcurrentDimension unexpected\n");
    if (t.medium != nullptr) passed &= kernelLengthsAreValid(t);
  }
  passed &= countersAgree(t, info, tally);
  passed &= occupiedSlotsAgree(t);
  if (numberOfWriteElements) *numberOfWriteElements = tally.writeElements;
  if (numberOfEndElements) *numberOfEndElements = tally.endElements;
  return passed ? 1 : 0;
}

}  // namespace zet::maintenance
