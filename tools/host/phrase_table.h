// Every phrase a model stores, with its counters: for looking inside a model, and for comparing
// two models counter by counter (a model merged from shards against one learned whole).
#pragma once

#include <functional>
#include <vector>

#include <zetmatrix/zetmatrix.h>

namespace zet_tool {

struct PhraseCounters {
  int written = 0;              // writeCount
  int withSuccessor = 0;        // writeCountWithSuccessor
  int withoutPredecessor = 0;   // writeCountWithoutPredecessor
};

// Calls visit(submatrix, path, counters) for every element of the block, in block order; path is
// the phrase's index values from the submatrix's root (C values per item). submatrix -1 visits
// every submatrix, else only that one.
void forEachPhrase(ZetMatrixMedium* matrix, int submatrix,
                   const std::function<void(int, const std::vector<int>&, const PhraseCounters&)>& visit);

// A place in the walk over a model's phrases (the elements with a write count), in block order.
// The walk keeps nothing but the place: it reads the block afresh at every step, so it takes the
// memory of one phrase whatever the model's size.
struct PhraseCursor {
  int position = -1;   // the last position visited; -1 before the first
  int submatrix = -1;  // -1: every submatrix, else only that one
};

// The phrase after the cursor's place (its submatrix, index values from the root, counters), the
// cursor moved onto it; false when there is none.
bool nextPhrase(ZetMatrixMedium* matrix, PhraseCursor& cursor, int* submatrix, std::vector<int>* path,
                PhraseCounters* counters);

}  // namespace zet_tool
