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
#include <cstdio>
#include <vector>

#include "file/matrix_file_internal.h"

namespace zet_file {
namespace {

struct Frame {
  long long position;
  int depth;
};

}  // namespace

bool checkBlockStructure(ZetMatrixBaseElement* const* block, int stack, int roots, int maxDepth, char* problem,
                         size_t size) {
  auto fail = [&](const char* what, long long position) {
    snprintf(problem, size, "%s (position %lld)", what, position);
    return false;
  };
  auto occupied = [&](long long position) {
    return position >= roots && position <= stack && block[position] != nullptr;
  };

  long long occupiedNonRoots = 0;
  for (long long p = roots; p <= stack; ++p)
    if (block[p] != nullptr) ++occupiedNonRoots;

  long long reached = 0;
  std::vector<Frame> pending;
  for (int root = 0; root < roots && root <= stack; ++root) {
    const ZetMatrixBaseElement* r = block[root];
    if (r == nullptr) continue;
    if (r->_offsetToElementInPrevDimension != 0 || r->_offsetToNextElementInDimension != 0 ||
        r->_offsetToPreviousElementInDimension != 0)
      return fail("a root element links to a parent or sibling", root);
    pending.push_back({root, 0});
    while (!pending.empty()) {
      const Frame parent = pending.back();
      pending.pop_back();
      const int childOffset = block[parent.position]->_offsetToElementInNextDimension;
      if (childOffset == 0) continue;
      if (parent.depth >= maxDepth) return fail("a path is deeper than the maximal dimension", parent.position);
      long long member = parent.position + childOffset;
      if (!occupied(member)) return fail("a field begins outside the used block", parent.position);
      if (block[member]->_offsetToPreviousElementInDimension != 0)
        return fail("the first member of a field has a previous sibling", member);
      const long long fieldBase = member - block[member]->_indexInDimension;
      while (true) {
        const ZetMatrixBaseElement* e = block[member];
        if (member + e->_offsetToElementInPrevDimension != parent.position)
          return fail("a field member does not link back to its parent", member);
        if (member - e->_indexInDimension != fieldBase) return fail("a field member is off its field base", member);
        ++reached;
        pending.push_back({member, parent.depth + 1});
        const int nextOffset = e->_offsetToNextElementInDimension;
        if (nextOffset == 0) break;
        if (nextOffset < 0) return fail("a sibling link points backwards", member);
        const long long next = member + nextOffset;
        if (!occupied(next)) return fail("a sibling link leaves the used block", member);
        if (block[next]->_offsetToPreviousElementInDimension != -nextOffset)
          return fail("sibling links do not match", next);
        member = next;
      }
    }
  }
  if (reached != occupiedNonRoots) {
    snprintf(problem, size, "%lld of %lld elements are not reachable from a root", occupiedNonRoots - reached,
             occupiedNonRoots);
    return false;
  }
  return true;
}

}  // namespace zet_file
