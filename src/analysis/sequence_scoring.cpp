// Scoring a sequence under a submatrix: per-item log2-probabilities with an escape to shorter
// contexts (see analysis_methods.inc for the estimator).
//
// Two walks give the same numbers. The context walk keeps, for the items seen so far, the walk of
// each of their suffixes from the submatrix root, and extends each by one child step per item:
// the suffix of k + 1 items ending at item i is the suffix of k items ending at item i - 1
// followed by item i, so its walk is that walk continued by item i's values. The lookups from the
// root walk every context again for every item; they stay as the reference the context walk is
// tested against (the reference walks select them, model/internal/reference_walks.h) and take
// over when the context walk meets a damaged block, so that the messages about it are the ones
// they print.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <unordered_map>
#include <utility>
#include <vector>

#include "model/internal/reference_walks.h"
#include "storage/internal/tree_walk.h"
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
  ZetMatrixBaseElement* const* data = matrix->getMatrixData();
  int count = 0;
  zet::tree::forEachAtDepth(data, matrix->getMatrixBlockSize(), position, coordinates, [&](long long p) {
    count += data[p]->_writeCount > 0;
    return true;
  });
  return count;
}

// What one call needs besides the items.
struct Scoring {
  ZetMatrixMedium* matrix;
  const int* items;
  int n, c, root, longestContext;
  double alphabet;
  double* log2Probabilities;
  int capacity;
};

// The order of the longest context of item i with successors, trying from `order` down (at most
// one item longer than the context of the item before); *position receives its element (the
// root for order 0). contextAt(k) is the element of the k items before item i, or -1.
template <class ContextAt>
int longestContextOrder(ZetMatrixMedium* m, int order, int root, ContextAt contextAt, int* position) {
  *position = root;
  for (; order > 0; --order) {
    const int h = contextAt(order);
    if (h >= 0 && m->getMediumElement(h)->_writeCountWithSuccessor > 0) {
      *position = h;
      break;
    }
  }
  return order;
}

// The estimator's probability of item i: escape from the longest context (order items, element
// contextPosition) down to the empty one, and below it to a new item of the alphabet.
// extendedAt(k) is the element of the k items before item i followed by item i, or -1.
template <class ContextAt, class ExtendedAt, class Distinct>
double escapeProbability(ZetMatrixMedium* m, int root, int order, int contextPosition, ContextAt contextAt,
                         ExtendedAt extendedAt, Distinct distinct, double alphabet) {
  double probability = 1.0;
  for (int k = order; k >= 0; --k) {
    int context = root;
    if (k == order) {
      context = contextPosition;
    } else if (k > 0) {
      context = contextAt(k);
      if (context < 0) continue;
    }
    const double t = m->getMediumElement(context)->_writeCountWithSuccessor;
    if (t <= 0) continue;
    const int d = distinct(context);
    if (d == 0) continue;  // successors counted but none written (a pruned context): no escape cost
    const int h = extendedAt(k);
    const int written = h >= 0 ? m->getMediumElement(h)->_writeCount : 0;
    if (written > 0) return probability * (written / (t + d));
    probability *= d / (t + d);
  }
  return probability / alphabet;
}

// Every context looked up from the root, for every item.
double scoreFromTheRoot(const Scoring& s) {
  ZetMatrixMedium* m = s.matrix;
  const int c = s.c, root = s.root;
  int* items = const_cast<int*>(s.items);
  // Distinct successors per context element, found once per call.
  std::unordered_map<int, int> successorsOf;
  auto distinct = [&](int position) {
    auto found = successorsOf.find(position);
    if (found != successorsOf.end()) return found->second;
    const int d = distinctSuccessorItems(m, position, c);
    successorsOf.emplace(position, d);
    return d;
  };

  double total = 0.0;
  int previousOrder = 0;
  for (int i = 0; i < s.n; ++i) {
    auto contextAt = [&](int k) {
      return m->getMatrixHandleFromElementVector(items + static_cast<size_t>(i - k) * c, k * c);
    };
    auto extendedAt = [&](int k) {
      return m->getMatrixHandleFromElementVector(items + static_cast<size_t>(i - k) * c, (k + 1) * c);
    };
    int contextPosition = root;
    const int order = longestContextOrder(m, std::min({i, s.longestContext, previousOrder + 1}), root, contextAt,
                                          &contextPosition);
    previousOrder = order;
    const double probability =
        escapeProbability(m, root, order, contextPosition, contextAt, extendedAt, distinct, s.alphabet);
    const double bits = std::log2(probability);
    if (s.log2Probabilities != nullptr && i < s.capacity) s.log2Probabilities[i] = bits;
    total += bits;
  }
  return total;
}

// The walk of one suffix: the existence code existMatrixData gives its vector (1 to 3: the walk
// reached `position`, found when 2 or more; 0, -1, -2: absent) or kDamaged.
struct Walk {
  int state = -1;
  int position = -1;
  int handle() const { return state >= 2 ? position : -1; }
};
constexpr int kDamaged = -100;

// The existence walk of one item below the element at `from`, step for step as existMatrixData
// walks it, but silent: where that walk prints an error about the block this returns kDamaged.
inline Walk stepBelow(ZetMatrixBaseElement* const* data, long long blockSize, int from, const int* values, int c) {
  int reached = -1;
  const int state = zet::tree::existWalk<false>(data, blockSize, from, values, c, nullptr, &reached);
  Walk w;
  w.state = state < -2 ? kDamaged : state;
  if (state >= 1) w.position = reached;
  return w;
}

// Distinct written successors per context element, remembered for the call: open addressing on
// the position, grown by doubling, so its allocations grow with the log of the contexts met.
class DistinctSuccessors {
 public:
  DistinctSuccessors(ZetMatrixMedium* matrix, int coordinates)
      : matrix_(matrix), coordinates_(coordinates), slots_(kInitialSlots, Slot{}) {}

  int of(int position) {
    size_t i = find(position);
    if (slots_[i].position == position) return slots_[i].count;
    const int d = distinctSuccessorItems(matrix_, position, coordinates_);
    if (2 * (used_ + 1) > slots_.size()) {
      grow();
      i = find(position);
    }
    slots_[i] = Slot{position, d};
    ++used_;
    return d;
  }

 private:
  static constexpr size_t kInitialSlots = 1024;
  struct Slot {
    int position = -1;  // -1: free (context positions are never negative)
    int count = 0;
  };
  size_t find(int position) const {
    const size_t mask = slots_.size() - 1;
    size_t i = static_cast<size_t>((static_cast<uint64_t>(static_cast<uint32_t>(position)) * 0x9E3779B97F4A7C15ull) >> 32) & mask;
    while (slots_[i].position != -1 && slots_[i].position != position) i = (i + 1) & mask;
    return i;
  }
  void grow() {
    std::vector<Slot> old(slots_.size() * 2, Slot{});
    old.swap(slots_);
    for (const Slot& s : old)
      if (s.position != -1) slots_[find(s.position)] = s;
  }

  ZetMatrixMedium* matrix_;
  int coordinates_;
  std::vector<Slot> slots_;
  size_t used_ = 0;
};

// The context walk. Invariant at item i: before[k] is the walk of items i - k ... i - 1 for every
// k up to the order chosen at item i - 1 plus one (before[0] is the root), which bounds every
// order item i reads; after[k + 1] is the walk of items i - k ... i. The order chosen at an item
// is at most one more than the one before, so only the walks up to it are extended. False when a
// walk met a damaged block (the outputs are then incomplete).
bool scoreByContextWalk(const Scoring& s, double* sum) {
  ZetMatrixMedium* m = s.matrix;
  ZetMatrixMediumInfo* info = m->getMatrixMediumInfo();
  ZetMatrixBaseElement* const* data = m->getMatrixData();
  const long long blockSize = m->getMatrixBlockSize();
  const int c = s.c, root = s.root;
  // Vectors that existMatrixData does not walk at all (too long for the block): absent.
  const long long maxDim = info->getMaxDimOfMatrix(), currentDim = info->getInternalCurrentDimension();
  auto beyond = [&](int k) {
    const long long values = static_cast<long long>(k) * c;
    return values >= maxDim || values > currentDim;
  };
  // No order exceeds the items before the last one.
  const int top = std::max(std::min(s.longestContext, s.n), 0) + 1;
  std::vector<Walk> before(static_cast<size_t>(top) + 1), after(static_cast<size_t>(top) + 1);
  const Walk rootWalk{2, root};
  before[0] = rootWalk;
  DistinctSuccessors distinct(m, c);

  double total = 0.0;
  int previousOrder = 0;
  for (int i = 0; i < s.n; ++i) {
    const int* item = s.items + static_cast<size_t>(i) * c;
    auto contextAt = [&](int k) { return before[static_cast<size_t>(k)].handle(); };
    auto extendedAt = [&](int k) { return after[static_cast<size_t>(k) + 1].handle(); };
    int contextPosition = root;
    const int order = longestContextOrder(m, std::min({i, s.longestContext, previousOrder + 1}), root, contextAt,
                                          &contextPosition);
    previousOrder = order;
    after[0] = rootWalk;
    for (int k = 0; k <= order; ++k) {
      const Walk& w = before[static_cast<size_t>(k)];
      Walk& next = after[static_cast<size_t>(k) + 1];
      if (w.state < 1 || beyond(k + 1)) {
        next = Walk{};
        continue;
      }
      next = stepBelow(data, blockSize, w.position, item, c);
      if (next.state == kDamaged) return false;
    }
    const double probability =
        escapeProbability(m, root, order, contextPosition, contextAt, extendedAt,
                          [&](int position) { return distinct.of(position); }, s.alphabet);
    const double bits = std::log2(probability);
    if (s.log2Probabilities != nullptr && i < s.capacity) s.log2Probabilities[i] = bits;
    total += bits;
    before.swap(after);
  }
  *sum = total;
  return true;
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
    const Scoring s{this,
                    processed.get(),
                    processedLength / c,
                    c,
                    root,
                    info->getMaxPhraseLengthForUpdateWithSequence() - 1,
                    info->getMatrixType() == ZetMatrixTypeANSIText ? kTextAlphabet : kNominalAlphabet,
                    log2Probabilities,
                    capacity};
    double total = 0.0;
    if (zet::referenceWalks() || !scoreByContextWalk(s, &total)) total = scoreFromTheRoot(s);
    if (sumOfLog2 != nullptr) *sumOfLog2 = total;
    return s.n;
  } catch (const std::bad_alloc&) {
    dbPrintf(0, "scoreOriginalSequence: out of memory\n");
    return -3;
  }
}
