// Steps shared by the linear and the consistency test: counting a written element, trimming, and
// storing the recounted statistics.
#include <algorithm>

#include "maintenance/self_test.h"
#include "zetmatrix/frame/debug.h"
#include "zetmatrix/frame/random.h"

namespace zet::maintenance {

// Tallies one written element at position: it always counts the element, adds its write count, and
// counts it as an end element when it has no link into the next dimension. With trim it widens the
// per-depth index bounds. With a medium view and a rules memo it also classifies the element as a
// rule. The result is kPassed, kUnordered (the caller cannot decide) or kFailed (reported).
Counted countWritten(TestedMatrix t, Tally& tally, int position, const int* phrase, int depth,
                     DeterminationMemo* rules, bool reached, bool trim, const char* nonRuleMessage) {
  const ZetMatrixBaseElement* e = t.m.getMatrixData()[position];
  ++tally.writeElements;
  tally.writeCounts += e->_writeCount;
  if (e->_offsetToElementInNextDimension == 0) ++tally.endElements;
  if (trim) {
    // Only depths that both the phrase and the bound vectors cover are widened. tally.deepest
    // keeps the longest phrase seen, which trimMatrix later uses as the new current dimension.
    for (int i = 0; i < depth && i < static_cast<int>(tally.low.size()); ++i) {
      tally.low[i] = std::min(tally.low[i], phrase[i]);
      tally.high[i] = std::max(tally.high[i], phrase[i]);
    }
    tally.deepest = std::max(tally.deepest, depth);
  }
  // A plain base matrix gets only the counts above.
  if (t.medium == nullptr) return Counted::kPassed;
  // Per-depth slots are indexed by depth - 1, so depth 3 lands in slot 2; depths outside the
  // vector are skipped.
  if (depth >= 1 && depth <= static_cast<int>(tally.writePerDepth.size())) ++tally.writePerDepth[depth - 1];
  if (rules == nullptr) return Counted::kPassed;
  // A null message selects the silent answer call; a non-null one selects degree, which receives
  // the phrase itself.
  const bool silent = nonRuleMessage == nullptr;
  const int degree = silent ? rules->answer(position, depth, reached)
                            : rules->degree(position, const_cast<int*>(phrase), depth, reached);
  if (degree < 0) return Counted::kUnordered;  // only the library knows, and it may print
  // A degree of 2 at depth 3 counts one unique rule in uniquePerDepth[2] and one overdetermined
  // rule.
  if (degree > 0) {
    ++tally.uniqueRules;
    if (depth <= static_cast<int>(tally.uniquePerDepth.size())) ++tally.uniquePerDepth[depth - 1];
    if (degree != 1) ++tally.overdeterminedRules;
  }
  if (t.medium->isRuleMatrixData(position)) {
    ++tally.rules;
    if (depth <= static_cast<int>(tally.rulesPerDepth.size())) ++tally.rulesPerDepth[depth - 1];
  } else if (t.medium->getIsPhraseMatrix() == 1) {
    if (silent) return Counted::kUnordered;
    dbPrintf(0, nonRuleMessage, t.m.getCurrentMatrixID());
    printPhrase(0, phrase, depth);
    return Counted::kFailed;
  }
  return Counted::kPassed;
}

// Returns false when the stack exceeds the maximal stack, but it still goes on to the dimension
// check. It returns early with false only when the deepest phrase exceeds the current dimension.
bool trimMatrix(TestedMatrix t, const Tally& tally, const char* stackMessage, const char* blockMessage,
                const char* dimensionMessage) {
  ZetMatrixBase& m = t.m;
  ZetMatrixBaseInfo* info = m.getMatrixInfo();
  bool passed = true;
  const int stack = std::max(tally.highestSlot, m.getMaxNumberOfMatrices());
  if (stack > m.getMaximalStack()) {
    dbPrintf(0, "%s", stackMessage);
    passed = false;
  } else {
    m.getMatrixFileHeader()->setMaximalStack(stack);
    const int blockSize = m.getMatrixBlockSize();
    // The block size is only ever reduced, to the grown size of stack + 1.
    const int reduced = zetGrow(stack + 1);
    if (reduced < blockSize && m.setInitialMatrixBlocksize(reduced) == 1)
      dbPrintf(1, blockMessage, blockSize, reduced);
  }
  const int dimension = info->getCurrentDimension();
  if (tally.deepest > dimension) {
    dbPrintf(0, "%s", dimensionMessage);
    return false;
  }
  const int maximalIndex = info->getMaximalMatrixIndex();
  int* low = info->getMinimalIndices();
  int* high = info->getMaximalIndices();
  // Depths past the deepest phrase get an empty range. With maximalIndex 99 they get low 100 and
  // high -100, so any real index would tighten both.
  for (int d = 0; d < dimension; ++d) {
    low[d] = d < tally.deepest ? tally.low[d] : maximalIndex + 1;
    high[d] = d < tally.deepest ? tally.high[d] : -(maximalIndex + 1);
  }
  info->_setCurrentDimension(tally.deepest);
  return passed;
}

void storeStatistics(TestedMatrix t, const Tally& tally, bool rules) {
  if (t.medium == nullptr) return;
  ZetMatrixMediumInfo* info = t.medium->getMatrixMediumInfo();
  int dims = 0;
  // Each getter call sets dims before the lambda runs, so every target is filled up to its own
  // reported length. Slots the tally lacks are filled with 0.
  auto store = [&](int* target, const std::vector<int>& counted) {
    if (target == nullptr) return;
    for (int d = 0; d < dims; ++d) target[d] = d < static_cast<int>(counted.size()) ? counted[d] : 0;
  };
  store(info->getWriteElementsInDimension(&dims), tally.writePerDepth);
  // The rule arrays and rule counts are stored only for a rule run.
  if (!rules) return;
  store(info->getRulesInDimension(&dims), tally.rulesPerDepth);
  store(info->getUniqueRulesInDimension(&dims), tally.uniquePerDepth);
  info->setNumberOfRuleElements(tally.rules);
  info->setNumberOfUniqueRuleElements(tally.uniqueRules);
  info->setNumberOfOverDeterminedRules(tally.overdeterminedRules);
}

}  // namespace zet::maintenance
