/*
 * Reads a model's phrases straight from its element block. Each element above the roots is climbed
 * by its parent offsets down to a root; that root is the submatrix, and the indices met on the
 * way, reversed, are the phrase. forEachPhrase walks the whole block in one call. nextPhrase
 * resumes after a PhraseCursor's position and stops at the next element with a positive write
 * count.
 */
#include "phrase_table.h"

#include <algorithm>

namespace zet_tool {

void forEachPhrase(ZetMatrixMedium* m, int submatrix,
                   const std::function<void(int, const std::vector<int>&, const PhraseCounters&)>& visit) {
  ZetMatrixBaseElement** block = m->getMatrixData();
  if (block == nullptr) return;
  // Positions below the number of submatrices are the roots; every other element points back to
  // its parent by a relative offset, so its phrase is read from the element up to the root.
  const int roots = m->getMaxNumberOfMatrices();
  // The last position read is the stack pointer, kept within the block's last index.
  const int last = std::min(m->getMatrixStackPointer(), m->getMatrixBlockSize() - 1);
  std::vector<int> path;
  for (int p = roots; p <= last; ++p) {
    if (block[p] == nullptr) continue;
    path.clear();
    int at = p;
    while (at >= roots) {
      path.push_back(block[at]->_indexInDimension);
      at += block[at]->_offsetToElementInPrevDimension;
    }
    // The climb ends below roots, at the submatrix ID, so a filtered walk can skip other
    // submatrices only after climbing.
    if (submatrix >= 0 && at != submatrix) continue;
    std::vector<int> forward(path.rbegin(), path.rend());
    const auto* e = static_cast<const ZetMatrixMediumElement*>(block[p]);
    visit(at, forward, {e->getWriteCount(), e->getWriteCountWithSuccessor(), e->getWriteCountWithoutPredecessor()});
  }
}

bool nextPhrase(ZetMatrixMedium* m, PhraseCursor& cursor, int* submatrix, std::vector<int>* path,
                PhraseCounters* counters) {
  ZetMatrixBaseElement** block = m->getMatrixData();
  if (block == nullptr) return false;
  const int roots = m->getMaxNumberOfMatrices();
  const int last = std::min(m->getMatrixStackPointer(), m->getMatrixBlockSize() - 1);
  // Resumes one past the cursor but never below the roots, so a fresh cursor at -1 starts at the
  // first non-root element.
  for (int p = std::max(cursor.position + 1, roots); p <= last; ++p) {
    if (block[p] == nullptr || block[p]->_writeCount <= 0) continue;
    int at = p;
    path->clear();
    while (at >= roots) {
      path->push_back(block[at]->_indexInDimension);
      at += block[at]->_offsetToElementInPrevDimension;
    }
    if (cursor.submatrix >= 0 && at != cursor.submatrix) continue;
    std::reverse(path->begin(), path->end());
    const auto* e = static_cast<const ZetMatrixMediumElement*>(block[p]);
    cursor.position = p;
    *submatrix = at;
    *counters = {e->getWriteCount(), e->getWriteCountWithSuccessor(), e->getWriteCountWithoutPredecessor()};
    return true;
  }
  // Once the walk is over, the cursor rests on the last position, so further calls return false at
  // once.
  cursor.position = last;
  return false;
}

}  // namespace zet_tool
