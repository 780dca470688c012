// Removing overdetermined phrase ends: an end element whose phrase a shorter context already
// predicts (the same only continuation with the same fraction of writes that ended there; for
// items of several values the fractions are not compared) goes. Its context is then left without
// successors, so generation draws from the context one item shorter instead. The rule does not
// look at that context's own fraction of ended writes (the chance to stop before the draw), nor at
// the longer contexts ending in the emptied one, which the kernel search no longer reaches: both
// can change a draw. A host that needs the very same draws checks them before removing (the tool's
// prune does); the other contexts keep their successors and counters.
//
// One pass visits the slots from the top of the used block down. Deleting an end element frees
// its ancestors only when they become childless and unwritten, so an element that turns into a
// removable end element once its children are gone is found by a later pass.
#include <cstdio>
#include <vector>

#include "maintenance/block_walk.h"
#include "zetmatrix/frame/debug.h"
#include "zetmatrix/frame/progress.h"

namespace zet::maintenance {
namespace {

// Full level with keep-symbols 1: an element that carries a symbol or a downlink stays.
bool keptForItsSymbol(ZetMatrix& full, int* phrase, int length) {
  int handle = -1;
  auto* e = static_cast<ZetMatrixElement*>(full.getMatrixElementFromElementVector(phrase, length, &handle));
  if (e == nullptr) {
    dbPrintf(0, "removeOverdetPoints: element=NULL unexpected for indexVector: ");
    printPhrase(0, phrase, length);
    return true;
  }
  return e->_symbolID > 0 || e->_symbolDownLinkHandle > 0;
}

int overdeterminedPass(ZetMatrixMedium& m, ZetMatrix* full, int pass) {
  dbPrintf(6, "**************begin removeOverDeterminedPoints...\n");
  if (isEmptySubmatrix(m)) {
    dbPrintf(1, "removeOverdeterminedElements: matrix is empty!\n");
    return -1;
  }
  ZetMatrixMediumInfo* info = m.getMatrixMediumInfo();
  const int keepSymbols = full ? full->getMatrixFullInfo()->getKeepSymbolsWhenRemoveOverdeterminedElements() : 0;
  char caption[80];
  std::snprintf(caption, sizeof caption, "removeOverdetermined elements pass no. %d...", pass);
  setProgressCaption(caption);

  ZetMatrixBaseElement** data = m.getMatrixData();
  const int roots = m.getMaxNumberOfMatrices();
  const int top = m.getMaximalStack() >= m.getMatrixBlockSize() ? m.getMatrixBlockSize() - 1 : m.getMaximalStack();
  const int dimension = info->getCurrentDimension();
  const int root = m.getCurrentMatrixID();
  const int deepest = deepestDimension(m);
  std::vector<int> phrase(static_cast<size_t>(deepest) + 1);
  int removed = 0;
  for (int p = top; p >= roots; --p) {
    if (((top - p) & 15) == 0) matrixProgressDisplay(top - p, top - roots + 1);
    const ZetMatrixBaseElement* e = data[p];
    if (e == nullptr || e->_writeCount <= 0 || e->_offsetToElementInNextDimension != 0) continue;
    const Walk walk = walkToRoot(m, p, deepest, phrase.data());
    switch (walk.end) {
      case WalkEnd::kLeftRange:
        dbPrintf(0, "removeOverDeterminedPoints: addressOfPreviousElement out of left range: %d\n", walk.badSlot);
        continue;
      case WalkEnd::kRightRange:
      case WalkEnd::kEmptySlot:
        dbPrintf(0, "removeOverDeterminedPoints: addressOfPreviousElement out right range: %d\n", walk.badSlot);
        continue;
      case WalkEnd::kTooDeep:
        dbPrintf(0, "error in removeOverDeterminedPoints: iDim > dimension: %d > %d", walk.depth + 1, deepest);
        continue;
      case WalkEnd::kRoot: break;
    }
    if (walk.root != root) continue;
    if (walk.depth > dimension) {
      dbPrintf(0, "error in removeOverDeterminedPoints: iDim > dimension: %d > %d", walk.depth, dimension);
      continue;
    }
    if (m.isDeterminedMatrixData(phrase.data(), walk.depth) <= 1) continue;
    if (full != nullptr && keepSymbols == 1 && keptForItsSymbol(*full, phrase.data(), walk.depth)) continue;
    dbPrintf(7, "remove   ");
    printPhrase(7, phrase.data(), walk.depth);
    const int rc = deletePhrase(m, full, phrase.data(), walk.depth, 1);
    if (rc <= 0) {
      dbPrintf(5, "delete element: uncritical warning, rc = %d\n", rc);
      printPhrase(4, phrase.data(), walk.depth);
    } else {
      ++removed;
    }
  }
  matrixProgressDisplay(top - roots + 1, top - roots + 1);
  return removed;
}

int overdeterminedPasses(ZetMatrixMedium& m, ZetMatrix* full) {
  const int id = m.getCurrentMatrixID();
  int total = 0;
  int result = 1;
  for (int pass = 1;; ++pass) {
    const int removed = overdeterminedPass(m, full, pass);
    if (removed < 0) {
      dbPrintf(0, "Errorcode removing overdetermined end points for matrixID %d:%d\n", id, removed);
      result = 0;
      break;
    }
    total += removed;
    if (removed == 0) break;
  }
  if (result == 1) dbPrintf(1, "successfully removed %d overdetermined end points for matrixID %d\n", total, id);
  if (ZetMatrixMediumInfo* info = m.getMatrixMediumInfo()) info->_setIsOverDetermined(0);
  refreshKernelHandle(m);
  return result;
}

int singlePass(ZetMatrixMedium& m, ZetMatrix* full, int pass) {
  const int removed = overdeterminedPass(m, full, pass);
  if (removed > 0) refreshKernelHandle(m);
  return removed;
}

}  // namespace
}  // namespace zet::maintenance

int ZetMatrixMedium::removeOverDeterminedElementsSingleIteration(int pass) {
  return zet::maintenance::singlePass(*this, nullptr, pass);
}
int ZetMatrixMedium::removeOverDeterminedElements() { return zet::maintenance::overdeterminedPasses(*this, nullptr); }
int ZetMatrix::removeOverDeterminedElementsSingleIteration(int pass) {
  return zet::maintenance::singlePass(*this, this, pass);
}
int ZetMatrix::removeOverDeterminedElements() { return zet::maintenance::overdeterminedPasses(*this, this); }
