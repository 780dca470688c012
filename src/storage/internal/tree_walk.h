// The ways through the tree of an element block: the child with an index, the members of a child
// field, the elements a number of levels below one, and the existence walk of an index vector.
// Every room that walks the tree goes through these, so that a child is found, and a field ends,
// by one rule everywhere. They read the block only; nothing here prints but the existence walk
// in its reporting form.
//
// The invariants they rest on (kept by the writes in ZetMatrixBase_write.cpp, the field moves and
// the deletions):
//   - A field is direct-indexed. The child field of the element at p starts from its first member
//     first = p + _offsetToElementInNextDimension (an offset of 0: p has no children); the member
//     with index i lies at fieldBegin + i, where fieldBegin = first - first's _indexInDimension.
//   - Fields of different parents interleave, so a slot at fieldBegin + i is a member only when its
//     parent link leads where the first member's does.
//   - The members of a field are linked in ascending block order: a sibling link is positive, and 0
//     on the last member. A link <= 0 therefore ends a field. A negative one exists only in a
//     damaged block; a walk that followed it could turn back into members it has visited, so a
//     field walk always moves up the block and ends within it.
#pragma once

#include "zetmatrix/export.h"
#include "zetmatrix/frame/debug.h"
#include "zetmatrix/storage/ZetMatrixBaseElement.h"

namespace zet::tree {

// The steps below are inlined into every walk that takes them: a walk costs what it cost when
// each caller wrote its own loop.

using Block = ZetMatrixBaseElement* const*;

// A position inside the block that holds a record.
inline bool occupied(Block data, long long blockSize, long long p) {
  return p >= 0 && p < blockSize && data[p] != nullptr;
}

// The position the parent link of the record e at p leads to; -1 for a link of 0 (a root).
inline long long parentOf(const ZetMatrixBaseElement* e, long long p) {
  const int offset = e->_offsetToElementInPrevDimension;
  return offset != 0 ? p + offset : -1;
}

// The member after the one at p in its field, or -1 after the last (see the invariants: a link
// that does not lead up the block ends the field).
inline long long nextSibling(Block data, long long p) {
  const int offset = data[p]->_offsetToNextElementInDimension;
  return offset > 0 ? p + offset : -1;
}

// What one step from a parent to its child with a given index found.
enum class Step {
  kFound,         // position holds the child
  kForeign,       // position holds a member of another field
  kEmpty,         // position is free
  kOutside,       // position lies outside the block
  kNoChildren,    // the parent has no child field
  kFirstBelow,    // the parent's child link leads below the block (damaged)
  kFirstAbove,    // ... above the block (damaged)
  kFirstMissing,  // ... to a free position (damaged)
};

struct ChildStep {
  Step kind;
  long long first = -1;       // the first member of the parent's child field (from kFound to kNoChildren)
  long long fieldBegin = -1;  // its field begin (from kFound to kOutside)
  long long position = -1;    // fieldBegin + index (from kFound to kOutside)
};

// One step down the direct-indexed tree from the occupied position `parent` to its child `index`.
ZET_INLINE_STEP ChildStep childStep(Block data, long long blockSize, long long parent, long long index) {
  ChildStep s{Step::kNoChildren};
  const int down = data[parent]->_offsetToElementInNextDimension;
  if (down == 0) return s;
  s.first = parent + down;
  if (s.first < 0) {
    s.kind = Step::kFirstBelow;
    return s;
  }
  if (s.first >= blockSize) {
    s.kind = Step::kFirstAbove;
    return s;
  }
  const ZetMatrixBaseElement* first = data[s.first];
  if (first == nullptr) {
    s.kind = Step::kFirstMissing;
    return s;
  }
  s.fieldBegin = s.first - first->_indexInDimension;
  s.position = s.fieldBegin + index;
  if (s.position < 0 || s.position >= blockSize) {
    s.kind = Step::kOutside;
    return s;
  }
  const ZetMatrixBaseElement* t = data[s.position];
  if (t == nullptr) {
    s.kind = Step::kEmpty;
    return s;
  }
  s.kind = parentOf(t, s.position) == parentOf(first, s.first) ? Step::kFound : Step::kForeign;
  return s;
}

// The position of the child with index `index` of the element at `parent`, or -1. Every position
// is range-checked and the child's parent link must lead back to `parent`, so a damaged block
// gives -1 rather than another element.
inline long long childAt(Block data, long long blockSize, long long parent, long long index) {
  if (!occupied(data, blockSize, parent)) return -1;
  const ChildStep s = childStep(data, blockSize, parent, index);
  if (s.kind != Step::kFound || parentOf(data[s.position], s.position) != parent) return -1;
  return s.position;
}

// Calls visit(position) for each member of the child field of the occupied position p, in
// ascending order, while visit returns true. False when visit stopped the walk.
template <class Visit>
ZET_INLINE_STEP bool forEachChild(Block data, long long blockSize, long long p, Visit&& visit) {
  const int down = data[p]->_offsetToElementInNextDimension;
  if (down == 0) return true;
  for (long long s = p + down; occupied(data, blockSize, s); s = nextSibling(data, s))
    if (!visit(s)) return false;
  return true;
}

// forEachAtDepth two levels down and deeper, one call per level.
template <class Visit>
bool forEachTwoOrMoreBelow(Block data, long long blockSize, long long p, int depth, Visit& visit) {
  return forEachChild(data, blockSize, p, [&](long long child) {
    return depth == 2 ? forEachChild(data, blockSize, child, visit)
                      : forEachTwoOrMoreBelow(data, blockSize, child, depth - 1, visit);
  });
}

// Calls visit(position) for each element exactly `depth` levels below the occupied position p,
// depth first with the members of every field in ascending order (so in the order of their index
// vectors), while visit returns true. False when visit stopped the walk. Each level moves down a
// child link, so the walk ends after `depth` levels whatever the block holds.
template <class Visit>
ZET_INLINE_STEP bool forEachAtDepth(Block data, long long blockSize, long long p, int depth, Visit&& visit) {
  if (depth <= 0) return visit(p);
  if (depth == 1) return forEachChild(data, blockSize, p, visit);
  return forEachTwoOrMoreBelow(data, blockSize, p, depth, visit);
}

// The existence walk of `count` values below the element at `start`, as existMatrixData answers:
// 1 to 3 when it reaches an element (written 2, unwritten 1, without children 3; *reached receives
// it), 0 at a free position, -1 where a field is missing or the position belongs to another field,
// -2 outside the block; -3 to -5 for a damaged block (a child link out of the block or to a free
// position, a negative write count), which the reporting form (kReport) also prints. fieldBegins
// (may be null) receives the field begin of every level the walk entered.
template <bool kReport>
ZET_INLINE_STEP int existWalk(Block data, long long blockSize, long long start, const int* values, int count,
                     int* fieldBegins, int* reached) {
  long long cur = start;
  for (int i = 0; i < count; ++i) {
    const ChildStep s = childStep(data, blockSize, cur, values[i]);
    switch (s.kind) {
      case Step::kFound: break;
      case Step::kNoChildren: return -1;
      case Step::kFirstBelow:
        if constexpr (kReport)
          dbPrintf(0, "error in existMatrixData: illegal addressOfFirstElement (offset to _matrixData:) %d\n",
                   static_cast<int>(s.first));
        return -3;
      case Step::kFirstAbove:
        if constexpr (kReport)
          dbPrintf(0,
                   "error in existMatrixData: illegal addressOfFirstElement (offset to _matrixData + blocksize:) %d\n",
                   static_cast<int>(s.first - blockSize));
        return -4;
      case Step::kFirstMissing:
        if constexpr (kReport)
          dbPrintf(0, "error in existMatrixData: illegal *addressOfFirstElement (NULL pointer) %d\n",
                   static_cast<int>(s.first));
        return -5;
      default: break;
    }
    if (fieldBegins != nullptr) fieldBegins[i] = static_cast<int>(s.fieldBegin);
    if (s.kind == Step::kOutside) return -2;
    if (s.kind == Step::kEmpty) return 0;
    if (s.kind == Step::kForeign) return -1;
    cur = s.position;
  }
  *reached = static_cast<int>(cur);
  const ZetMatrixBaseElement* e = data[cur];
  if (e->_offsetToElementInNextDimension == 0) return 3;
  if (e->_writeCount > 0) return 2;
  if (e->_writeCount == 0) return 1;
  if constexpr (kReport) dbPrintf(0, "error in existMatrixData: unexpected writeCount: %d\n", e->_writeCount);
  return -5;
}

}  // namespace zet::tree
