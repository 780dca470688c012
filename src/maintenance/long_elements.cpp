// Cutting every phrase above a length, and emptying one submatrix (a cut at length 0).
//
// Two passes. The first visits the occupied slots from the top down, finds each element's depth
// by its parent links and marks every element deeper than the limit (write count -1) together
// with the counters it leaves; the ancestor at the limit loses its child link there. The second
// frees the marked elements in ascending order. Elements at or above the limit are untouched.
#include <vector>

#include "maintenance/block_walk.h"
#include "zetmatrix/frame/debug.h"
#include "zetmatrix/frame/progress.h"

namespace zet::maintenance {
namespace {

constexpr int kMarked = -1;

struct LongCut {
  ZetMatrixMedium& m;
  ZetMatrixBaseInfo* info;
  ZetMatrixBaseElement** data;
  int marked = 0;         // written elements marked
  std::vector<int> cut;   // non-root ancestors whose child link was cleared

  // Marks the element at position once: its write count leaves the counters and becomes -1.
  void mark(int position) {
    ZetMatrixBaseElement* e = data[position];
    if (e->_writeCount == kMarked) return;
    if (e->_writeCount > 0) {
      info->decrementNumberOfWriteElements();
      if (e->_offsetToElementInNextDimension == 0) info->decrementNumberOfEndElements();
      info->incrementNumberOfDeleteEvents();
      ++marked;
    }
    info->addToNumberOfWriteCounts(-e->_writeCount);
    e->_writeCount = kMarked;
  }
};

// The first pass for one element of depth `depth` > maxLength at position.
void markDeepElement(LongCut& cut, int position, int depth, int maxLength, int dimension) {
  ZetMatrixBaseElement** data = cut.data;
  const int roots = cut.m.getMaxNumberOfMatrices();
  int q = position;
  for (int k = depth; k > maxLength; --k) {
    if (data[q] == nullptr) {
      dbPrintf(0, "Impossible1!\n");
      return;
    }
    cut.mark(q);
    if (k > maxLength + 1) q = parentSlot(data, q);
  }
  const int ancestor = parentSlot(data, q);
  if (ancestor >= 0 && data[ancestor] != nullptr && data[ancestor]->_offsetToElementInNextDimension != 0) {
    data[ancestor]->_offsetToElementInNextDimension = 0;
    if (ancestor >= roots) {
      // It has become an end element.
      cut.info->incrementNumberOfEndElements();
      cut.cut.push_back(ancestor);
    }
  }
  // The chain of first descendants (the scan reaches the other descendants by itself).
  int d = position;
  for (int steps = 0; steps <= dimension && data[d]->_offsetToElementInNextDimension != 0; ++steps) {
    d += data[d]->_offsetToElementInNextDimension;
    if (d < 0 || d >= cut.m.getMatrixBlockSize() || data[d] == nullptr) {
      dbPrintf(0, "Impossible2!\n");
      return;
    }
    cut.mark(d);
  }
}

}  // namespace

int cutLongElements(ZetMatrixMedium& m, ZetMatrix* full, int maxLength) {
  dbPrintf(1, "******************begin removeLongElements(%d)...\n", maxLength);
  if (m.getMatrixData() == nullptr || m.getMatrixInfo() == nullptr) return -1;
  if (isEmptySubmatrix(m)) {
    dbPrintf(1, "removeLongElements: matrix is empty!\n");
    return 1;
  }
  LongCut cut{m, m.getMatrixInfo(), m.getMatrixData(), 0, {}};
  ZetMatrixBaseElement** data = cut.data;
  const int roots = m.getMaxNumberOfMatrices();
  const int top = m.getMaximalStack() >= m.getMatrixBlockSize() ? m.getMatrixBlockSize() - 1 : m.getMaximalStack();
  const int dimension = cut.info->getCurrentDimension();
  const int root = m.getCurrentMatrixID();
  const int deepest = deepestDimension(m);

  setProgressCaption("removing elements: first pass");
  for (int p = top; p >= roots; --p) {
    if (((top - p) & 15) == 0) matrixProgressDisplay(top - p, top - roots + 1);
    if (data[p] == nullptr || data[p]->_writeCount == kMarked) continue;
    const Walk walk = walkToRoot(m, p, deepest + 1, nullptr);
    switch (walk.end) {
      case WalkEnd::kLeftRange:
        dbPrintf(0, "RemoveLongElements: addressOfPreviousElement out of left range: %d\n", walk.badSlot);
        continue;
      case WalkEnd::kRightRange:
        dbPrintf(0, "removeLongElements: addressOfPreviousElement out right range: %d\n", walk.badSlot);
        continue;
      case WalkEnd::kTooDeep:
        dbPrintf(0, "error in removeLongElements: iDim > dimension: %d > %d", walk.depth + 1, deepest);
        continue;
      case WalkEnd::kEmptySlot: dbPrintf(0, "Impossible0!\n"); continue;
      case WalkEnd::kRoot: break;
    }
    if (walk.root != root || walk.depth <= maxLength) continue;
    markDeepElement(cut, p, walk.depth, maxLength, dimension);
  }

  setProgressCaption("removing elements: second pass");
  for (int p = roots; p <= top; ++p) {
    if (((p - roots) & 15) == 0) matrixProgressDisplay(p - roots, top - roots + 1);
    if (data[p] == nullptr || data[p]->_writeCount != kMarked) continue;
    unlinkFromField(m, p, true);
    freeCounted(m, full, p);
  }
  matrixProgressDisplay(top - roots + 1, top - roots + 1);
  // An unwritten ancestor left without children goes as a deleted leaf would.
  for (int a : cut.cut)
    if (data[a] != nullptr && data[a]->_writeCount <= 0 && data[a]->_offsetToElementInNextDimension == 0)
      removeLeafChain(m, full, a, dimension + 1);
  refreshKernelHandle(m);
  return cut.marked;
}

namespace {

int removeLong(ZetMatrixMedium& m, ZetMatrix* full, int maxLength) {
  if (maxLength < 1) {
    dbPrintf(0, "removeLongElements: illegal maximal length %d (at least 1)\n", maxLength);
    return -1;
  }
  return cutLongElements(m, full, maxLength);
}

int clearSubmatrix(ZetMatrixMedium& m, ZetMatrix* full, int matrixID) {
  if (m.getMatrixData() == nullptr) return -1;
  if (matrixID < 0 || matrixID >= m.getMaxNumberOfMatrices()) {
    dbPrintf(0, "error from clearMatrixWithID(): illegal matrix ID %d\n", matrixID);
    return -1;
  }
  if (m.getCurrentMatrixID() == 0 && m.getMaxNumberOfMatrices() == 1) {
    dbPrintf(0, "error from clearMatrixWithID(): cannot remove, matrix must at least contain one sub matrix!\n");
    return -1;
  }
  const int previous = m.getCurrentMatrixID();
  m.setCurrentMatrixID(matrixID);
  ZetMatrixBaseInfo* info = m.getMatrixInfo();
  if (!isEmptySubmatrix(m)) {
    const int writeElements = info->getNumberOfWriteElements();
    const int removed = cutLongElements(m, full, 0);
    if (removed < 0 || (removed == 0 && writeElements > 0)) {
      dbPrintf(0, "error from clearMatrixWithID(): removeLongElements() returned error!\n");
      return -1;
    }
  }
  // The root keeps no counters of the learning that is gone.
  if (auto* rootElement = m.getMediumElement(matrixID)) {
    rootElement->_writeCount = 0;
    rootElement->_value = 0;
    rootElement->_writeCountWithSuccessor = 0;
    rootElement->_writeCountWithoutPredecessor = 0;
  }
  info->deInitMatrixInfo();
  info->initMatrixInfo(matrixID);
  m.setCurrentMatrixID(previous);
  return 1;
}

}  // namespace
}  // namespace zet::maintenance

int ZetMatrixMedium::removeLongElements(int maxLength) { return zet::maintenance::removeLong(*this, nullptr, maxLength); }
int ZetMatrixMedium::clearMatrixForID(int matrixID) { return zet::maintenance::clearSubmatrix(*this, nullptr, matrixID); }
int ZetMatrix::removeLongElements(int maxLength) { return zet::maintenance::removeLong(*this, this, maxLength); }
int ZetMatrix::clearMatrixForID(int matrixID) { return zet::maintenance::clearSubmatrix(*this, this, matrixID); }
