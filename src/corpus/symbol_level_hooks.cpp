// The symbol hierarchy as text learning and text output see it (see symbol_level_hooks.h).
//
// PENDING: the full level's hierarchical operations (the learning step with word markers,
// updateMatrixFromBasicLevel and createPreviousLevelElementsFromOriginalSymbol) are not part of
// this build yet. Until they are:
//  - learnTextRunAtFullLevel learns through the medium learning step: the text is learned with all
//    its counters, but words get no symbols;
//  - learnSymbolLevelFromText reports that the symbol level was not learned and returns the text's
//    own result;
//  - expandSymbolIntoLowerLevelItems follows the symbol's downlink with the public primitives of
//    the full level (symbol entry, downlink handle, index vector of a handle), which is what the
//    expansion operation does.
// Each becomes one call to the hierarchical operation once it exists.
#include "corpus/symbol_level_hooks.h"

#include "zetmatrix/frame/debug.h"
#include "zetmatrix/symbols/ZetMatrix.h"

namespace zet_corpus {

int learnTextRunAtFullLevel(ZetMatrix* matrix, int* text, int n) {
  // To become: the full-level updateMatrixWithCombinedSequence without a marker array.
  return matrix->updateMatrixWithCombinedSequence(text, n, 3, 1, matrix->getPreProcessingType(), 0);
}

int learnSymbolLevelFromText(ZetMatrix* matrix, int* /*items*/, int /*n*/, int textResult) {
  // To become: return matrix->updateMatrixFromBasicLevel(items, n);
  dbPrintf(0, "updateMatrixWithANSIFile: the symbol level (AI level %d) cannot be learned in this build; "
           "the text itself was learned\n", matrix->getMatrixAILevel());
  return textResult;
}

int* expandSymbolIntoLowerLevelItems(ZetMatrix* matrix, int symbolID, int* length) {
  // To become: return matrix->createPreviousLevelElementsFromOriginalSymbol(symbolID, length);
  *length = 0;
  const int down = matrix->getCurrentMatrixIDLevelDown();
  if (down < 0 || down >= matrix->getMaxNumberOfMatrices()) {
    dbPrintf(0, "getPreviousLevelObjectsFromOriginalSymbol: illegal levelDownID: %d\n", down);
    return nullptr;
  }
  const int handle = matrix->getSymbolDownLinkHandleFromSymbol(symbolID);
  if (handle <= 0 || handle > matrix->getMatrixStackPointer()) {
    dbPrintf(0, "getPreviousLevelObjectsFromOriginalSymbol: illegal handle: %d\n", handle);
    return nullptr;
  }
  const int current = matrix->getCurrentMatrixID();
  matrix->setCurrentMatrixID(down);
  int* items = matrix->getIndexVectorFromMatrixHandle(handle, length);
  matrix->setCurrentMatrixID(current);
  if (items == nullptr) *length = 0;
  return items;
}

}  // namespace zet_corpus
