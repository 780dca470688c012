// Walks over the element block shared by pruning and the self-tests: an element's way up to its
// root, its removal from the sibling list of its field, and the freeing of an element with the
// counters of the level it belongs to.
//
// Every walk is bounded (a damaged block can hold parent links that loop or leave the block) and
// reads only occupied slots inside the block.
#pragma once

#include <vector>

#include "zetmatrix/model/ZetMatrixMedium.h"
#include "zetmatrix/storage/ZetMatrixBase.h"
#include "zetmatrix/symbols/ZetMatrix.h"

namespace zet::maintenance {

// How a walk up the parent links ended.
enum class WalkEnd {
  kRoot,        // reached a root slot (0 ... maxNumberOfMatrices - 1)
  kLeftRange,   // a parent link led below slot 0
  kRightRange,  // a parent link led above the maximal stack
  kTooDeep,     // more steps than allowed
  kEmptySlot,   // a parent link led to an empty slot
};

struct Walk {
  WalkEnd end = WalkEnd::kRoot;
  int root = -1;     // the root slot reached (kRoot), else -1
  int depth = 0;     // parent links followed
  int badSlot = -1;  // the slot a failed walk stopped at
};

// Follows the parent links from the occupied slot `position` for at most maxSteps steps. With
// indices given, indices[0 ... depth - 1] receive the phrase (root side first); it must hold
// maxSteps entries.
Walk walkToRoot(const ZetMatrixBase& m, int position, int maxSteps, int* indices);

// The slot of the parent of the occupied slot position, -1 for a root.
inline int parentSlot(ZetMatrixBaseElement* const* data, int position) {
  const int offset = data[position]->_offsetToElementInPrevDimension;
  return offset == 0 ? -1 : position + offset;
}

// Takes the element at position out of the sibling list of its field: its neighbours are linked
// to each other, and when it was the first member the parent's child link moves to the next one
// (or is cleared for an only child) unless keepParent. Returns how it stood: 0 only child,
// 1 first of several, 2 last of several, 3 between two siblings. Neighbours that are already
// gone (freed earlier in the same operation) are left alone.
int unlinkFromField(ZetMatrixBase& m, int position, bool keepParent);

// Frees the element at position of the current submatrix with the counters of its level: the
// number of matrix elements, at the medium level and up the number of start elements (write count
// without predecessor above 0), at the full level the number of symbols (symbol ID above 0), and
// the downlink of the symbol's entry one level up is cleared when it names this slot.
void freeCounted(ZetMatrixMedium& m, ZetMatrix* full, int position);

// At the full level: forget the symbol the element at position carries (symbol ID and downlink
// cleared, number of symbols lowered, the entry one level up no longer pointing here).
void dropSymbol(ZetMatrix& full, int position);

// Once elements were freed: when the current submatrix's kernel handle no longer names the
// element of its kernel, the kernel is placed again (longest stored suffix, else the root).
void refreshKernelHandle(ZetMatrixMedium& m);

// The deepest current dimension of all submatrices: the bound of a walk over elements of any
// submatrix (all share the block), so another submatrix's deeper phrases are not taken for damage.
int deepestDimension(const ZetMatrixBase& m);

// True when the current submatrix has no root, no children under its root or dimension 0.
bool isEmptySubmatrix(const ZetMatrixBase& m);

}  // namespace zet::maintenance

namespace zet::maintenance {
// Deletes one phrase of the current submatrix (the medium contract; full given: the full level's).
// Does not place the kernel again.
int deletePhrase(ZetMatrixMedium& m, ZetMatrix* full, int* indexVector, int length, int leavesOnly);
// Removes the childless element at position and every ancestor left childless and unwritten.
void removeLeafChain(ZetMatrixMedium& m, ZetMatrix* full, int position, int maxSteps);
// Prints a phrase at the given debug level as its integers followed by a line end.
void printPhrase(int level, const int* phrase, int length);
// Sets the caption of the progress display.
void setProgressCaption(const char* caption);
}  // namespace zet::maintenance
