// The walks over the element block shared by pruning and the self-tests.
#include "maintenance/block_walk.h"

#include <cstdio>
#include <cstdlib>

#include "zetmatrix/frame/debug.h"
#include "zetmatrix/frame/progress.h"

namespace zet::maintenance {

// Each step records the slot's index and then follows its relative parent offset, so a walk that
// ends at a root slot (below getMaxNumberOfMatrices) leaves depth equal to the links followed. The
// step bound is checked before indices is written, so indices never gets more than maxSteps
// entries. A parent link that leaves 0 ... top or lands on an empty slot ends the walk with the
// bad parent slot. A link of offset 0 names the slot itself and is treated the same way.
Walk walkToRoot(const ZetMatrixBase& m, int position, int maxSteps, int* indices) {
  ZetMatrixBaseElement* const* data = m.getMatrixData();
  const int roots = m.getMaxNumberOfMatrices();
  // The last slot a link may name is the maximal stack, capped at the last slot of the block.
  const int top = m.getMaximalStack() < m.getMatrixBlockSize() ? m.getMaximalStack() : m.getMatrixBlockSize() - 1;
  Walk w;
  // The indices are collected leaf first and turned around at the end.
  int p = position;
  while (p >= roots) {
    const ZetMatrixBaseElement* e = data[p];
    if (w.depth >= maxSteps) {
      w.end = WalkEnd::kTooDeep;
      w.badSlot = p;
      return w;
    }
    if (indices) indices[w.depth] = e->_indexInDimension;
    ++w.depth;
    const long long parent = static_cast<long long>(p) + e->_offsetToElementInPrevDimension;
    if (parent < 0) {
      w.end = WalkEnd::kLeftRange;
      w.badSlot = static_cast<int>(parent);
      return w;
    }
    if (parent > top) {
      w.end = WalkEnd::kRightRange;
      w.badSlot = static_cast<int>(parent);
      return w;
    }
    if (data[parent] == nullptr || parent == p) {
      w.end = WalkEnd::kEmptySlot;
      w.badSlot = static_cast<int>(parent);
      return w;
    }
    p = static_cast<int>(parent);
  }
  w.root = p;
  if (indices)
    for (int i = 0, j = w.depth - 1; i < j; ++i, --j) std::swap(indices[i], indices[j]);
  return w;
}

// Offsets are relative and 0 means no link, so prev and next hold -1 where there is no neighbour.
// With both neighbours, e.g. prev two slots below and next three above, the neighbours get offsets
// 5 and -5 and the parent is untouched.
int unlinkFromField(ZetMatrixBase& m, int position, bool keepParent) {
  ZetMatrixBaseElement** data = m.getMatrixData();
  ZetMatrixBaseElement* e = data[position];
  const int prevOffset = e->_offsetToPreviousElementInDimension;
  const int nextOffset = e->_offsetToNextElementInDimension;
  const int prev = prevOffset ? position + prevOffset : -1;
  const int next = nextOffset ? position + nextOffset : -1;
  ZetMatrixBaseElement* prevElement = prev >= 0 ? data[prev] : nullptr;
  ZetMatrixBaseElement* nextElement = next >= 0 ? data[next] : nullptr;
  const int parent = e->_offsetToElementInPrevDimension ? position + e->_offsetToElementInPrevDimension : -1;
  if (prev >= 0 && next >= 0) {
    if (prevElement) prevElement->_offsetToNextElementInDimension = next - prev;
    if (nextElement) nextElement->_offsetToPreviousElementInDimension = prev - next;
    return 3;
  }
  // A first member with a follower hands the parent's child link to that follower.
  if (next >= 0) {
    if (nextElement) nextElement->_offsetToPreviousElementInDimension = 0;
    if (!keepParent && parent >= 0 && data[parent]) data[parent]->_offsetToElementInNextDimension = next - parent;
    return 1;
  }
  if (prev >= 0) {
    if (prevElement) prevElement->_offsetToNextElementInDimension = 0;
    return 2;
  }
  // An only child leaves the parent with no child field unless keepParent.
  if (!keepParent && parent >= 0 && data[parent]) data[parent]->_offsetToElementInNextDimension = 0;
  return 0;
}

// Does nothing for a missing element or record, or a symbol ID of 0 or below.
void dropSymbol(ZetMatrix& full, int position) {
  ZetMatrixElement* e = full.getFullElement(position);
  ZetMatrixInfo* info = full.getMatrixFullInfo();
  if (e == nullptr || info == nullptr || e->_symbolID <= 0) return;
  const int up = info->getCurrentMatrixIDLevelUp();
  if (up >= 0 && up < full.getMaxNumberOfMatrices()) {
    const int entry = full.getSymbolEntryPosition(up, e->_symbolID);
    ZetMatrixElement* upper = entry >= 0 ? full.getFullElement(entry) : nullptr;
    // The downlink is cleared only when it names this slot, so a link to another slot stays.
    if (upper != nullptr && upper->_symbolDownLinkHandle == position) upper->_symbolDownLinkHandle = 0;
  }
  e->_symbolID = 0;
  info->decrementNumberOfSymbols();
}

// The start-element test reads the element before releaseElementAt gives up the slot, and the
// symbol is dropped before that release as well.
void freeCounted(ZetMatrixMedium& m, ZetMatrix* full, int position) {
  ZetMatrixMediumInfo* info = m.getMatrixMediumInfo();
  const ZetMatrixMediumElement* e = m.getMediumElement(position);
  if (e == nullptr || info == nullptr) return;
  if (e->_writeCountWithoutPredecessor > 0) info->decrementNumberOfStartElements();
  if (full != nullptr) dropSymbol(*full, position);
  info->decrementNumberOfMatrixElements();
  m.releaseElementAt(position);
}

void refreshKernelHandle(ZetMatrixMedium& m) {
  ZetMatrixMediumInfo* info = m.getMatrixMediumInfo();
  if (info == nullptr) return;
  const int handle = info->getKernelMatrixHandle();
  // A handle below getMaxNumberOfMatrices is a root slot and is left as it is.
  if (handle < m.getMaxNumberOfMatrices()) return;
  int length = 0, c = 0;
  int* kernel = info->getKernelPreProcessedSequenceIndexVector(&length, &c);
  // The kernel is still placed when its handle lies inside the stack and the block, is occupied,
  // and the lookup of the stored kernel phrase gives the same handle.
  const bool stillThere = handle <= m.getMaximalStack() && handle < m.getMatrixBlockSize() &&
                          m.getMatrixData()[handle] != nullptr && kernel != nullptr &&
                          m.getMatrixHandleFromElementVector(kernel, length) == handle;
  if (!stillThere) {
    // Placing the kernel again from its stored phrase is tried first; without a phrase, or when
    // that fails, the kernel falls back to the current root.
    if (kernel == nullptr || m.initializeKernelSequenceWithPreProcessedSequence(kernel, length) < 0)
      info->resetKernelSequence(m.getCurrentMatrixID(), 0);
  }
  // The phrase buffer is released with std::free on every path after the handle was read.
  std::free(kernel);
}

// Gives 0 when there is no record array or every record is missing.
int deepestDimension(const ZetMatrixBase& m) {
  ZetMatrixBaseInfo** infos = m.getMatrixInfoArray();
  int deepest = 0;
  for (int k = 0; infos != nullptr && k < m.getMaxNumberOfMatrices(); ++k)
    if (infos[k] != nullptr && infos[k]->getCurrentDimension() > deepest) deepest = infos[k]->getCurrentDimension();
  return deepest;
}

bool isEmptySubmatrix(const ZetMatrixBase& m) {
  const ZetMatrixBaseInfo* info = m.getMatrixInfo();
  ZetMatrixBaseElement* const* data = m.getMatrixData();
  if (info == nullptr || data == nullptr) return true;
  const ZetMatrixBaseElement* root = data[m.getCurrentMatrixID()];
  // A missing record or block counts as empty too.
  return root == nullptr || root->_offsetToElementInNextDimension == 0 || info->getCurrentDimension() == 0;
}

}  // namespace zet::maintenance

namespace zet::maintenance {

void printPhrase(int level, const int* phrase, int length) {
  // Each index is printed followed by a space; a length of 0 prints only the line end.
  for (int i = 0; i < length; ++i) dbPrintf(level, "%d ", phrase[i]);
  dbPrintf(level, "\n");
}

void setProgressCaption(const char* caption) {
  // The caption goes through a "%s" format, so percent signs in it are printed as they are.
  zetSetProgressText("%s", caption);
  zetResetProgressThrottle();
}

}  // namespace zet::maintenance
