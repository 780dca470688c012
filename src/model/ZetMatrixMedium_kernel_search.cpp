// The kernel search: the longest usable suffix of a preprocessed sequence, walked from the root
// for every suffix (the reference) or one item below the suffixes of the previous search (the
// incremental search), and the context walk for scoring built on the latter.
//
// Why the incremental search finds the same suffix: the suffix of j items of a sequence T is the
// suffix of j - 1 items of T without its last item, followed by that item; its walk is therefore
// the walk of that shorter suffix continued by one item. When T without its last item ends with
// the same j - 1 items as the sequence searched before, that shorter walk is in the memo. The
// usability test and the order in which the search stops are the same code for both searches.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "model/internal/reference_walks.h"
#include "model/kernel_search_memo.h"
#include "model/medium_internal.h"
#include "storage/internal/exist_walk.h"
#include "storage/internal/tree_walk.h"
#include "zetmatrix/frame/debug.h"

namespace {
using zet::SuffixWalk;

SuffixWalk classify(int state, int reached) {
  SuffixWalk w;
  if (state >= 1) {
    w.kind = SuffixWalk::kReached;
    w.state = state;
    w.position = reached;
  } else if (state >= -2) {
    w.kind = SuffixWalk::kAbsent;
  }
  return w;
}
}  // namespace

// hasMatrixHandleSuccessors(handle) >= 1, inline (the search's hot loop): a valid element with a
// written element one item (c levels) below it, found by the matrix's own successor walk.
static bool hasSuccessors(ZetMatrixMedium* m, int handle, int c, int stack) {
  if (c <= 0) return false;
  ZetMatrixBaseElement* const* data = m->getMatrixData();
  const long long blockSize = m->getMatrixBlockSize();
  if (data == nullptr || handle > stack || !zet::tree::occupied(data, blockSize, handle)) return false;
  return !zet::tree::forEachAtDepth(data, blockSize, handle, c, [&](long long s) { return data[s]->_writeCount <= 0; });
}

// The loop shared by both searches: suffixes of one, two, ... items while the values taken stay
// below skill and below the length; the first unusable suffix ends the search.
template <class Lookup>
static int searchSuffixes(ZetMatrixMedium* m, int length, int c, int skill, int* bestLength, Lookup lookup) {
  int best = -1;
  *bestLength = 0;
  const int stack = m->getMatrixStackPointer();
  for (int taken = c; taken <= length; taken += c) {
    const int handle = lookup(taken);
    if (handle > stack) dbPrintf(0, "initializeKernelSequence: error: handle > maxStackPtr!\n");
    if (handle < 0 || !hasSuccessors(m, handle, c, stack)) break;
    best = handle;
    *bestLength = taken;
    if (!(taken < skill && taken < length)) break;
  }
  return best;
}

int ZetMatrixMedium::findKernelSuffix(const int* sequence, int length, int skill, int* bestLength) {
  const int c = getMatrixMediumInfo()->getCoordinateDimension();
  int* values = const_cast<int*>(sequence);
  return searchSuffixes(this, length, c, skill, bestLength, [&](int taken) {
    return getMatrixHandleFromElementVector(values + (length - taken), taken);
  });
}

int ZetMatrixMedium::findKernelSuffixIncrementally(const int* sequence, int length, int skill, int* bestLength) {
  ZetMatrixMediumInfo* info = getMatrixMediumInfo();
  const int c = info->getCoordinateDimension();
  const int root = _currentMatrixID;
  if (_matrixData == nullptr || _matrixData[root] == nullptr)
    return findKernelSuffix(sequence, length, skill, bestLength);
  if (!_kernelSearchMemo) _kernelSearchMemo = std::make_unique<zet::KernelSearchMemo>();
  zet::KernelSearchMemo& memo = *_kernelSearchMemo;
  zet::MatrixSignature now;
  now.info = info;
  now.data = _matrixData;
  now.matrixId = root;
  now.blockSize = getMatrixBlockSize();
  now.stack = getMaximalStack();
  now.writeEvents = info->getNumberOfWriteEvents();
  now.writeCounts = info->getNumberOfWriteCounts();
  now.writeElements = info->getNumberOfWriteElements();
  now.coordinates = c;
  now.maxDim = info->getMaxDimOfMatrix();
  now.currentDim = info->getInternalCurrentDimension();
  if (!(now == memo.signature)) {
    memo.walks.clear();
    memo.tail.clear();
    memo.signature = now;
  }

  // The walk of `taken` values ending at the end of the sequence, from the root (as
  // existMatrixData walks it) or continued from a known walk by the last item.
  auto limited = [&](int taken) { return taken >= now.maxDim || taken > now.currentDim; };
  auto fromRoot = [&](int taken) {
    SuffixWalk w;
    if (limited(taken)) {
      w.kind = SuffixWalk::kAbsent;
      return w;
    }
    int* matrixPtr = info->getMatrixPtr();
    matrixPtr[0] = root;
    int reached = -1;
    const int state = existBelow(root, sequence + (length - taken), taken, matrixPtr + 1, &reached);
    return classify(state, reached);
  };
  auto continued = [&](const SuffixWalk& before, int taken) {
    SuffixWalk w;
    if (limited(taken) || before.kind == SuffixWalk::kAbsent) {
      w.kind = SuffixWalk::kAbsent;
      return w;
    }
    int reached = -1;
    const int state = existBelow(before.position, sequence + (length - c), c, nullptr, &reached);
    return classify(state, reached);
  };

  const int items = length / c;
  const int known = static_cast<int>(memo.walks.size()) - 1;  // items in memo.tail
  bool same = known >= 0;  // the sequence without its last item ends like the memo's tail so far
  memo.nextWalks.clear();
  SuffixWalk rootWalk;
  rootWalk.kind = SuffixWalk::kReached;
  rootWalk.state = 2;
  rootWalk.position = root;
  memo.nextWalks.push_back(rootWalk);
  const int best = searchSuffixes(this, length, c, skill, bestLength, [&](int taken) {
    const int j = taken / c;  // suffix of j items; its first j - 1 items precede the last item
    if (same && j >= 2) {
      if (j - 1 > known) {
        same = false;
      } else {
        const int* mine = sequence + static_cast<size_t>(items - j) * c;
        const int* theirs = memo.tail.data() + static_cast<size_t>(known - (j - 1)) * c;
        same = std::equal(mine, mine + c, theirs);
      }
    }
    const SuffixWalk w = same && memo.walks[j - 1].kind != SuffixWalk::kUnknown ? continued(memo.walks[j - 1], taken)
                                                                                 : fromRoot(taken);
    memo.nextWalks.push_back(w);
    return w.handle();
  });
  const int tried = static_cast<int>(memo.nextWalks.size()) - 1;
  memo.nextTail.assign(sequence + (length - tried * c), sequence + length);
  std::swap(memo.walks, memo.nextWalks);
  std::swap(memo.tail, memo.nextTail);
  return best;
}

int ZetMatrixMedium::walkContextsOfPreProcessedSequence(int* sequence, int length, int* contextHandles,
                                                        double* probabilities, int capacity) {
  ZetMatrixMediumInfo* info = getMatrixMediumInfo();
  if (info == nullptr) return -1;
  const int c = info->getCoordinateDimension();
  if (c < 1 || length < 0 || length % c != 0 || (length > 0 && sequence == nullptr)) return -1;
  const int items = length / c;
  const int skill = info->getSkillOutputLevel();
  const int root = _currentMatrixID;
  for (int i = 0; i < items && i < capacity; ++i) {
    int taken = 0;
    int context = i == 0 ? -1 : (zet::referenceWalks() ? findKernelSuffix(sequence, i * c, skill, &taken)
                                                       : findKernelSuffixIncrementally(sequence, i * c, skill, &taken));
    if (context < 0) context = root;  // generation starts again from the root
    if (contextHandles) contextHandles[i] = context;
    if (probabilities == nullptr) continue;
    probabilities[i] = 0.0;
    const ZetMatrixMediumElement* k = isValidPosition(context) ? getMediumElement(context) : nullptr;
    if (k == nullptr || k->_writeCountWithSuccessor <= 0) continue;
    int reached = -1;
    if (existBelow(context, sequence + static_cast<size_t>(i) * c, c, nullptr, &reached) < 2) continue;
    // Generation scales the probabilities of the successor list by their total when it is not 1.
    int n = 0;
    int* successors = getSuccessorHandlesFromMatrixHandle(context, &n);
    double total = 0.0, p = 0.0;
    for (int s = 0; s < n; ++s) {
      const double q = static_cast<double>(getMediumElement(successors[s])->_writeCount) / k->_writeCountWithSuccessor;
      total += q;
      if (successors[s] == reached) p = q;
    }
    std::free(successors);
    if (total > 0.0 && total < 1.0 && !(std::abs(total - 1.0) < 1e-7)) p /= total;
    probabilities[i] = p;
  }
  return items;
}
