// Test support for the storage engine: a fresh matrix fixture, a structural verifier that checks
// every invariant of the element block, and output capture for messages.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/captured_output.h"
#include "zetmatrix/frame/debug.h"
#include "zetmatrix/storage/factories.h"
#include "zetmatrix/storage/ZetMatrixBase.h"

namespace zet_test {

// Owns a basic matrix for one test; messages at every level go to standard output.
class BaseMatrix {
 public:
  BaseMatrix() : matrix_(createAndInitMatrixBase()) {
    zetSetGlobalDebugLevel(9);
    zetSetGlobalDebugOutputDevice(1);
  }
  ~BaseMatrix() {
    deleteMatrixBase(matrix_);
    zetSetGlobalDebugOutputDevice(0);
  }
  ZetMatrixBase* operator->() const { return matrix_; }
  ZetMatrixBase* get() const { return matrix_; }

 private:
  ZetMatrixBase* matrix_;
};

inline int write(ZetMatrixBase* m, std::vector<int> v, long long value = 0) {
  return m->writeMatrixData(v.data(), static_cast<int>(v.size()), value);
}
inline int exist(ZetMatrixBase* m, std::vector<int> v) {
  return m->existMatrixData(v.data(), static_cast<int>(v.size()));
}
inline int erase(ZetMatrixBase* m, std::vector<int> v, int keepIfContinued = 0) {
  return m->deleteMatrixElement(v.data(), static_cast<int>(v.size()), keepIfContinued);
}
inline int handleOf(ZetMatrixBase* m, std::vector<int> v) {
  return m->getMatrixHandleFromElementVector(v.data(), static_cast<int>(v.size()));
}

// Walks every occupied position and checks the block's invariants: parents occupied, sibling
// links consistent in both directions and ascending, the parent pointing at the lowest member,
// one field base per field, no member on a root position, nothing above the maximal stack.
// Also counts elements (roots excluded) and leaves of the current submatrix's tree, which the
// caller compares with the info record's counters.
struct BlockCensus {
  int elements = 0;
  int leaves = 0;
  int writeElements = 0;
  long long writeCounts = 0;
};

inline ::testing::AssertionResult verifyBlock(ZetMatrixBase* m, BlockCensus* census = nullptr) {
  ZetMatrixBaseElement** data = m->getMatrixData();
  const int blockSize = m->getMatrixBlockSize();
  const int roots = m->getMaxNumberOfMatrices();
  const int stack = m->getMatrixStackPointer();
  BlockCensus c;
  for (int p = 0; p < blockSize; ++p) {
    ZetMatrixBaseElement* e = data[p];
    if (e == nullptr) continue;
    if (p > stack) return ::testing::AssertionFailure() << "occupied position " << p << " above stack " << stack;
    if (p < roots) {
      if (e->_offsetToElementInPrevDimension != 0) return ::testing::AssertionFailure() << "root " << p << " has a parent";
      continue;
    }
    const int parent = p + e->_offsetToElementInPrevDimension;
    if (e->_offsetToElementInPrevDimension == 0 || parent < 0 || parent >= blockSize || data[parent] == nullptr)
      return ::testing::AssertionFailure() << "position " << p << " has no parent";
    const int fieldBegin = p - e->_indexInDimension;
    const int first = parent + data[parent]->_offsetToElementInNextDimension;
    if (data[parent]->_offsetToElementInNextDimension == 0 || first < 0 || first >= blockSize || data[first] == nullptr)
      return ::testing::AssertionFailure() << "parent of " << p << " does not lead to a field";
    if (first - data[first]->_indexInDimension != fieldBegin)
      return ::testing::AssertionFailure() << "position " << p << " has another field base than its first sibling";
    if (e->_offsetToPreviousElementInDimension == 0 && first != p)
      return ::testing::AssertionFailure() << "position " << p << " claims to be first but the parent points to " << first;
    if (e->_offsetToNextElementInDimension != 0) {
      const int q = p + e->_offsetToNextElementInDimension;
      if (e->_offsetToNextElementInDimension < 0 || q >= blockSize || data[q] == nullptr ||
          data[q]->_offsetToPreviousElementInDimension != p - q ||
          data[q]->_indexInDimension <= e->_indexInDimension ||
          q + data[q]->_offsetToElementInPrevDimension != parent)
        return ::testing::AssertionFailure() << "broken sibling link at " << p;
    }
    // Count only the current submatrix's tree.
    int r = p;
    for (int steps = 0; r >= roots && steps < 100000; ++steps) r += data[r]->_offsetToElementInPrevDimension;
    if (r != m->getCurrentMatrixID()) continue;
    ++c.elements;
    if (e->_offsetToElementInNextDimension == 0) ++c.leaves;
    if (e->_writeCount > 0) {
      ++c.writeElements;
      c.writeCounts += e->_writeCount;
    }
  }
  if (census) *census = c;
  return ::testing::AssertionSuccess();
}

// Runs f and returns what the diagnostics printed meanwhile.
template <class F>
std::string captured(F f) {
  CapturedOutput out;
  f();
  return out.text();
}

}  // namespace zet_test
