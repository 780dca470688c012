// Scoring a sequence under a submatrix: per-item log2-probabilities with an escape to shorter
// contexts (see corpus_analysis_methods.inc for the estimator).
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <new>
#include <unordered_map>
#include <vector>

#include "zetmatrix/frame/debug.h"
#include "zetmatrix/model/ZetMatrixMedium.h"
#include "zetmatrix/model/matrix_types.h"

namespace {

constexpr double kTextAlphabet = 256.0;
constexpr double kNominalAlphabet = 1048576.0;  // 2^20 items for every kind but text

struct FreeDeleter {
  void operator()(int* p) const { std::free(p); }
};

// The number of written items one item (C levels) below the element at `position`.
int distinctSuccessorItems(ZetMatrixMedium* matrix, int position, int coordinates) {
  ZetMatrixBaseElement** data = matrix->getMatrixData();
  const int blockSize = matrix->getMatrixBlockSize();
  // Depth-first over the C levels; `stack` holds (position, level) pairs still to visit.
  std::vector<std::pair<int, int>> stack;
  stack.emplace_back(position, 0);
  int count = 0;
  while (!stack.empty()) {
    const auto [p, level] = stack.back();
    stack.pop_back();
    const ZetMatrixBaseElement* e = data[p];
    if (e == nullptr) continue;
    if (level == coordinates) {
      if (e->_writeCount > 0) ++count;
      continue;
    }
    if (e->_offsetToElementInNextDimension == 0) continue;
    long long child = static_cast<long long>(p) + e->_offsetToElementInNextDimension;
    while (child >= 0 && child < blockSize && data[child] != nullptr) {
      stack.emplace_back(static_cast<int>(child), level + 1);
      const int next = data[child]->_offsetToNextElementInDimension;
      if (next == 0) break;
      child += next;
    }
  }
  return count;
}

}  // namespace

int ZetMatrixMedium::scoreOriginalSequence(int* sequence, int length, double* log2Probabilities, int capacity,
                                           double* sumOfLog2) {
  if (sumOfLog2 != nullptr) *sumOfLog2 = 0.0;
  ZetMatrixMediumInfo* info = getMatrixMediumInfo();
  const int root = _currentMatrixID;
  if (info == nullptr || _matrixData == nullptr || _matrixData[root] == nullptr ||
      getMediumElement(root)->_writeCountWithSuccessor <= 0) {
    dbPrintf(0, "scoreOriginalSequence: submatrix %d is missing or empty\n", root);
    return -1;
  }
  if (sequence == nullptr || length <= 0) return 0;
  const int c = info->getCoordinateDimension();
  if (c < 1 || length % c != 0) {
    dbPrintf(0, "scoreOriginalSequence: %d values are not whole items of %d values\n", length, c);
    return -2;
  }
  try {
    int processedLength = 0;
    std::unique_ptr<int, FreeDeleter> processed(
        getPreProcessedSequenceFromOriginalSequence(sequence, length, &processedLength));
    if (processed == nullptr || processedLength <= 0 || processedLength % c != 0) {
      dbPrintf(0, "scoreOriginalSequence: preprocessing type %d refuses the sequence\n", info->getPreProcessingType());
      return -2;
    }
    const int n = processedLength / c;
    int* items = processed.get();
    const int longestContext = info->getMaxPhraseLengthForUpdateWithSequence() - 1;
    const double alphabet = info->getMatrixType() == ZetMatrixTypeANSIText ? kTextAlphabet : kNominalAlphabet;
    // Distinct successors per context element, found once per call.
    std::unordered_map<int, int> successorsOf;
    auto distinct = [&](int position) {
      auto found = successorsOf.find(position);
      if (found != successorsOf.end()) return found->second;
      const int d = distinctSuccessorItems(this, position, c);
      successorsOf.emplace(position, d);
      return d;
    };

    double total = 0.0;
    int previousOrder = 0;
    for (int i = 0; i < n; ++i) {
      // The longest context with successors, at most one item longer than the one before.
      int order = std::min({i, longestContext, previousOrder + 1});
      int contextPosition = root;
      for (; order > 0; --order) {
        const int h = getMatrixHandleFromElementVector(items + static_cast<size_t>(i - order) * c, order * c);
        if (h >= 0 && getMediumElement(h)->_writeCountWithSuccessor > 0) {
          contextPosition = h;
          break;
        }
      }
      previousOrder = order;
      // Escape from the longest context down to the empty one, and below it to a new item.
      double probability = 1.0;
      bool seen = false;
      for (int k = order; k >= 0; --k) {
        int context = root;
        if (k == order) {
          context = contextPosition;
        } else if (k > 0) {
          context = getMatrixHandleFromElementVector(items + static_cast<size_t>(i - k) * c, k * c);
          if (context < 0) continue;
        }
        const double t = getMediumElement(context)->_writeCountWithSuccessor;
        if (t <= 0) continue;
        const int d = distinct(context);
        if (d == 0) continue;  // successors counted but none written (a pruned context): no escape cost
        const int h = getMatrixHandleFromElementVector(items + static_cast<size_t>(i - k) * c, (k + 1) * c);
        const int written = h >= 0 ? getMediumElement(h)->_writeCount : 0;
        if (written > 0) {
          probability *= written / (t + d);
          seen = true;
          break;
        }
        probability *= d / (t + d);
      }
      if (!seen) probability /= alphabet;
      const double bits = std::log2(probability);
      if (log2Probabilities != nullptr && i < capacity) log2Probabilities[i] = bits;
      total += bits;
    }
    if (sumOfLog2 != nullptr) *sumOfLog2 = total;
    return n;
  } catch (const std::bad_alloc&) {
    dbPrintf(0, "scoreOriginalSequence: out of memory\n");
    return -3;
  }
}
