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

}  // namespace zet_tool
