// The symbol hierarchy as text learning and text output see it (see symbol_level_hooks.h): each is
// one call of the full level's hierarchical operations.
#include "corpus/symbol_level_hooks.h"

#include "zetmatrix/symbols/ZetMatrix.h"

namespace zet::corpus {

int learnTextRunAtFullLevel(ZetMatrix* matrix, int* text, int n) {
  // No marker array: the learning step marks the words of the preprocessed text itself.
  return matrix->updateMatrixWithCombinedSequence(text, n, 3, 1, matrix->getPreProcessingType(), 0, nullptr);
}

int learnSymbolLevelFromText(ZetMatrix* matrix, int* items, int n, int /*textResult*/) {
  return matrix->updateMatrixFromBasicLevel(items, n);
}

int* expandSymbolIntoLowerLevelItems(ZetMatrix* matrix, int symbolID, int* length) {
  return matrix->createPreviousLevelElementsFromOriginalSymbol(symbolID, length);
}

}  // namespace zet::corpus
