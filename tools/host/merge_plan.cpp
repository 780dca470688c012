#include "merge_plan.h"

#include <array>
#include <vector>

namespace zet_tool {

namespace {

// What a submatrix is for, as the merge pairs submatrices: matrix type, meter, texture, music
// style, sound family, language and preprocessing.
std::array<int, 8> identityOf(const ZetMatrixMediumInfo* i) {
  return {i->getMatrixType(),    i->getMidiTimeSignatureNom(), i->getMidiTimeSignatureDenom(), i->getMidiSubType(),
          i->getMusicStyle(),    i->getMidiSoundID(),          i->getLanguage(),               i->getPreProcessingType()};
}

}  // namespace

std::map<int, MergedSubmatrix> planMerge(ZetMatrixMedium* into, ZetMatrixMedium* other) {
  std::map<int, MergedSubmatrix> plan;
  const int own = into->getMaxNumberOfMatrices();
  std::vector<bool> taken(static_cast<size_t>(own), false);
  auto occupied = [](const ZetMatrixMediumInfo* info) { return info != nullptr && !info->isEmpty(); };
  // First the pairs of one identity, then the carry-overs into free submatrices, both in ID order.
  for (int s = 0; s < other->getMaxNumberOfMatrices(); ++s) {
    const ZetMatrixMediumInfo* source = other->getMatrixMediumInfo(s);
    if (!occupied(source)) continue;
    for (int t = 0; t < own; ++t) {
      const ZetMatrixMediumInfo* target = into->getMatrixMediumInfo(t);
      if (!occupied(target) || taken[static_cast<size_t>(t)] || identityOf(target) != identityOf(source)) continue;
      plan[s] = {t, false};
      taken[static_cast<size_t>(t)] = true;
      break;
    }
  }
  int nextFree = 0;
  for (int s = 0; s < other->getMaxNumberOfMatrices(); ++s) {
    if (!occupied(other->getMatrixMediumInfo(s)) || plan.count(s) > 0) continue;
    while (nextFree < own && (taken[static_cast<size_t>(nextFree)] ||
                              into->getMatrixMediumInfo(nextFree) == nullptr ||
                              !into->getMatrixMediumInfo(nextFree)->isEmpty()))
      ++nextFree;
    if (nextFree >= own) break;
    plan[s] = {nextFree, true};
    taken[static_cast<size_t>(nextFree)] = true;
  }
  return plan;
}

}  // namespace zet_tool
