// Structural check of a loaded element block (see checkBlockStructure in matrix_file_internal.h).
//
// The storage engine follows offsets without bounds checks on its hot paths, so a block read from
// a file is accepted only when it is exactly a forest hanging from the root positions:
//   - a root (position < roots) has no parent and no siblings;
//   - a field is entered through its parent's offsetToElementInNextDimension at its first member,
//     which links back to the parent and has no previous sibling;
//   - siblings follow at strictly ascending positions, each linking back to the one before it,
//     to the same parent and to the same field base (position - indexInDimension);
//   - every position lies within 0 ... stack, non-root members at or above roots;
//   - paths are at most maxDepth long, and every occupied non-root position is reached.
// Each element names one parent and a field's chain only ascends, so an element is reached at most
// once: the walk ends after at most stack + 1 visits whatever the file holds.
//
// The walk also counts what each submatrix holds; checkRecordsAgainstBlock holds the information
// records against those counts.
#include <algorithm>
#include <climits>
#include <cstdio>
#include <new>
#include <thread>
#include <utility>
#include <vector>

#include "file/matrix_file_internal.h"
#include "zetmatrix/model/ZetMatrixMediumElement.h"

namespace zet::file {
namespace {

struct Frame {
  long long position;
  int depth;
  int root;  // the submatrix the element belongs to
};

class BlockWalk {
 public:
  BlockWalk(ZetMatrixBaseElement* const* block, int stack, int roots, int maxDepth, int level)
      : _block(block), _stack(stack), _roots(roots), _maxDepth(maxDepth), _level(level),
        _counts(static_cast<size_t>(roots)) {}

  bool ok() const { return _ok; }
  long long reached() const { return _reached; }
  std::vector<SubmatrixCounts>& counts() { return _counts; }
  const char* problem() const { return _problem; }

  // Checks the field below parent (if any) and appends the frames of its members that have
  // fields of their own. False (with the problem noted) when the field is unsound.
  bool field(const Frame& parent, std::vector<Frame>* below) {
    const int childOffset = _block[parent.position]->_offsetToElementInNextDimension;
    if (childOffset == 0) return true;
    if (parent.depth >= _maxDepth) return fail("a path is deeper than the maximal dimension", parent.position);
    long long member = parent.position + childOffset;
    if (!occupied(member)) return fail("a field begins outside the used block", parent.position);
    if (_block[member]->_offsetToPreviousElementInDimension != 0)
      return fail("the first member of a field has a previous sibling", member);
    const long long fieldBase = member - _block[member]->_indexInDimension;
    const int depth = parent.depth + 1;
    SubmatrixCounts& counts = _counts[static_cast<size_t>(parent.root)];
    if (static_cast<int>(counts.low.size()) < depth) {
      counts.low.resize(static_cast<size_t>(depth), INT_MAX);
      counts.high.resize(static_cast<size_t>(depth), INT_MIN);
    }
    counts.deepest = std::max(counts.deepest, depth);
    int& low = counts.low[static_cast<size_t>(depth - 1)];
    int& high = counts.high[static_cast<size_t>(depth - 1)];
    while (true) {
      const ZetMatrixBaseElement* e = _block[member];
      if (member + e->_offsetToElementInPrevDimension != parent.position)
        return fail("a field member does not link back to its parent", member);
      if (member - e->_indexInDimension != fieldBase) return fail("a field member is off its field base", member);
      ++_reached;
      if (!countersHold(e)) return fail("an element counts more successors or starts than writes", member);
      count(counts, e);
      low = std::min(low, e->_indexInDimension);
      high = std::max(high, e->_indexInDimension);
      // Leaves, the bulk of a block, need no visit of their own.
      if (e->_offsetToElementInNextDimension != 0) below->push_back({member, depth, parent.root});
      const int nextOffset = e->_offsetToNextElementInDimension;
      if (nextOffset == 0) return true;
      if (nextOffset < 0) return fail("a sibling link points backwards", member);
      const long long next = member + nextOffset;
      if (!occupied(next)) return fail("a sibling link leaves the used block", member);
      if (_block[next]->_offsetToPreviousElementInDimension != -nextOffset)
        return fail("sibling links do not match", next);
      member = next;
    }
  }

  // Checks everything below the given frames, depth first. (Runs on a second thread too: nothing
  // may escape it.)
  void subtrees(std::vector<Frame> pending) noexcept {
    try {
      while (_ok && !pending.empty()) {
        const Frame parent = pending.back();
        pending.pop_back();
        field(parent, &pending);
      }
    } catch (const std::bad_alloc&) {
      snprintf(_problem, sizeof _problem, "out of memory while checking");
      _ok = false;
    }
  }

  bool fail(const char* what, long long position) {
    snprintf(_problem, sizeof _problem, "%s (position %lld)", what, position);
    _ok = false;
    return false;
  }

 private:
  // Every write of a phrase is counted once, and among them those the sequence went on after and
  // those that began it: neither can exceed the writes, and no count is negative.
  bool countersHold(const ZetMatrixBaseElement* e) const {
    if (e->_writeCount < 0) return false;
    if (_level < 1) return true;
    const auto* m = static_cast<const ZetMatrixMediumElement*>(e);
    return m->_writeCountWithSuccessor >= 0 && m->_writeCountWithSuccessor <= e->_writeCount &&
           m->_writeCountWithoutPredecessor >= 0 && m->_writeCountWithoutPredecessor <= e->_writeCount;
  }

  void count(SubmatrixCounts& counts, const ZetMatrixBaseElement* e) const {
    ++counts.elements;
    if (e->_writeCount > 0) {
      ++counts.writeElements;
      counts.writeCounts += e->_writeCount;
      if (e->_offsetToElementInNextDimension == 0) ++counts.endElements;
    }
    if (_level >= 1 && static_cast<const ZetMatrixMediumElement*>(e)->_writeCountWithoutPredecessor > 0)
      ++counts.startElements;
  }

  bool occupied(long long position) const {
    return position >= _roots && position <= _stack && _block[position] != nullptr;
  }

  ZetMatrixBaseElement* const* _block;
  int _stack;
  int _roots;
  int _maxDepth;
  int _level;
  std::vector<SubmatrixCounts> _counts;  // one per root
  long long _reached = 0;
  bool _ok = true;
  char _problem[128] = {};
};

}  // namespace

namespace {

// Adds what one walk counted to the counts of the other.
void mergeCounts(std::vector<SubmatrixCounts>& into, const std::vector<SubmatrixCounts>& from) {
  for (size_t k = 0; k < into.size() && k < from.size(); ++k) {
    SubmatrixCounts& a = into[k];
    const SubmatrixCounts& b = from[k];
    a.elements += b.elements;
    a.writeElements += b.writeElements;
    a.writeCounts += b.writeCounts;
    a.endElements += b.endElements;
    a.startElements += b.startElements;
    a.deepest = std::max(a.deepest, b.deepest);
    if (a.low.size() < b.low.size()) {
      a.low.resize(b.low.size(), INT_MAX);
      a.high.resize(b.high.size(), INT_MIN);
    }
    for (size_t d = 0; d < b.low.size(); ++d) {
      a.low[d] = std::min(a.low[d], b.low[d]);
      a.high[d] = std::max(a.high[d], b.high[d]);
    }
  }
}

bool checkOrThrow(ZetMatrixBaseElement* const* block, int stack, int roots, int maxDepth, long long occupiedNonRoots,
                  int level, std::vector<SubmatrixCounts>* counts, char* problem, size_t size) {
  BlockWalk first(block, stack, roots, maxDepth, level);
  std::vector<Frame> top;
  for (int root = 0; root < roots && root <= stack; ++root) {
    const ZetMatrixBaseElement* r = block[root];
    if (r == nullptr) continue;
    if (r->_offsetToElementInPrevDimension != 0 || r->_offsetToNextElementInDimension != 0 ||
        r->_offsetToPreviousElementInDimension != 0)
      first.fail("a root element links to a parent or sibling", root);
    else
      first.field({root, 0, root}, &top);
    if (!first.ok()) break;
  }
  auto refuse = [&](const char* what) {
    snprintf(problem, size, "%s", what);
    return false;
  };
  long long reached = first.reached();
  if (first.ok()) {
    // Each walk takes every other subtree; an element is accepted only from its own parent, so the
    // two never count one element twice.
    std::vector<Frame> shares[2];
    for (size_t k = 0; k < top.size(); ++k) shares[k % 2].push_back(top[k]);
    BlockWalk second(block, stack, roots, maxDepth, level);
    std::thread helper;
    // A large block is checked by two walks at once: the check reads every record once more, and
    // two walks keep more of those reads in flight. A small one is quicker with one walk.
    if (occupiedNonRoots >= matrixFileLimits().parallelCheckElements && !shares[1].empty()) {
      try {
        helper = std::thread([&second, &shares] { second.subtrees(std::move(shares[1])); });
      } catch (...) {
        // No thread: one walk takes both shares.
      }
    }
    if (!helper.joinable()) {
      shares[0].insert(shares[0].end(), shares[1].begin(), shares[1].end());
      shares[1].clear();
    }
    first.subtrees(std::move(shares[0]));
    if (helper.joinable()) helper.join();
    reached = first.reached() + second.reached();
    if (!second.ok() && first.ok()) return refuse(second.problem());
    mergeCounts(first.counts(), second.counts());
  }
  if (!first.ok()) return refuse(first.problem());
  if (reached != occupiedNonRoots) {
    snprintf(problem, size, "%lld of %lld elements are not reachable from a root", occupiedNonRoots - reached,
             occupiedNonRoots);
    return false;
  }
  if (counts != nullptr) *counts = std::move(first.counts());
  return true;
}

}  // namespace

bool checkBlockStructure(ZetMatrixBaseElement* const* block, int stack, int roots, int maxDepth,
                         long long occupiedNonRoots, int level, std::vector<SubmatrixCounts>* counts,
                         char* problem, size_t size) {
  try {
    return checkOrThrow(block, stack, roots, maxDepth, occupiedNonRoots, level, counts, problem, size);
  } catch (const std::bad_alloc&) {
    snprintf(problem, size, "out of memory while checking");
    return false;
  }
}

}  // namespace zet::file
