// Fuzz target: the input bytes as text build a small hierarchy (the text learned at the basic level,
// its symbol level from updateMatrixFromBasicLevel), then the symbol level generates and every
// generated symbol is expanded again. Whatever the bytes, an expansion must be one whole word no
// longer than the phrase length; anything else is a finding.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "zetmatrix/frame/debug.h"
#include "zetmatrix/frame/memory.h"
#include "zetmatrix/symbols/symbols.h"

namespace {

bool isSeparator(int v) { return v <= 32 || v == 160; }

void checkWord(const int* values, int length, int maxPhrase) {
  if (length < 1 || length > maxPhrase) __builtin_trap();
  for (int i = 0; i < length; ++i)
    if (values[i] < 0 || values[i] > 255 || isSeparator(values[i])) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A small text keeps each run short; the first byte chooses the phrase length and the mode.
  if (size < 2 || size > 1024) return 0;
  zetSetGlobalDebugLevel(-1);
  const int maxPhrase = 1 + (data[0] & 0x07);
  const int kernelMode = (data[0] & 0x10) ? 1 : 0;
  std::vector<int> text(data + 1, data + size);
  const int length = static_cast<int>(text.size());

  ZetMatrix* m = createAndInitMatrix();
  if (m == nullptr) return 0;
  m->setMatrixAILevel(1);
  m->setDefaultMatrixPropertiesForANSIText(nullptr);
  m->setMaxPhraseLengthForUpdateWithSequence(maxPhrase);
  if (m->updateMatrixWithLongINTSequenceExt(text.data(), length, 3, 1, 1000, 0) == 1 &&
      m->updateMatrixFromBasicLevel(text.data(), length) > 0) {
    if (m->getCurrentMatrixID() != 0) __builtin_trap();
    m->initializeKernelSequenceWithOriginalSequence(text.data(), length, kernelMode);
    const int symbolLevel = m->getCurrentMatrixIDLevelUp();
    m->setCurrentMatrixID(symbolLevel);
    double probability = 0, stop = 0;
    int handle = -1;
    for (int i = 0; i < 64; ++i) {
      int* item = m->getNextOriginalObjectItemFromMatrix(-1, 1, 1 + i % 3, &probability, &stop, &handle);
      if (item == nullptr) {
        m->resetKernelSequence(0);
        continue;
      }
      const int symbol = item[0];
      if (symbol == 10) continue;
      int count = 0, n = 0;
      int* values = m->createPreviousLevelElementsFromOriginalSymbol(symbol, &count);
      int** objex = m->createPreviousLevelObjexsFromOriginalSymbol(symbol, &n);
      if (values == nullptr || objex == nullptr || n != count) __builtin_trap();
      checkWord(values, count, maxPhrase);
      for (int k = 0; k < n; ++k)
        if (objex[k][0] != values[k]) __builtin_trap();
      m->dbPrintSuccessorObjex(item, 1);
      s_Free(values);
      s_Free(objex);
      if (m->getCurrentMatrixID() != symbolLevel) __builtin_trap();
    }
    // The segmentations on both levels over the same bytes.
    int count = 0, unknown = 0, predefined = 0;
    s_Free(m->getSymbolsFromAnyLongSequence(text.data(), length, &count));
    m->setCurrentMatrixID(0);
    s_Free(m->getSymbolHandlesFromLongANSISequence(text.data(), length, &count, &unknown, &predefined));
    s_Free(m->getSymbolHandlesFromAnyLongSequence(text.data(), length, &count));
  }
  deleteMatrix(m);
  return 0;
}
