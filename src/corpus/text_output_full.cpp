// Generated text at the full level: a text submatrix writes as at the medium level; a symbol
// submatrix over a text submatrix writes each generated symbol as the characters of its phrase.
#include <cstdlib>

#include "corpus/symbol_level_hooks.h"
#include "corpus/text_output_internal.h"
#include "zetmatrix/frame/debug.h"
#include "zetmatrix/symbols/ZetMatrix.h"

namespace {

// Renders one symbol as the characters of its expanded phrase followed by a space. The expanded
// buffer is freed with std::free after it is written.
class SymbolRenderer : public zet::corpus::TextRenderer {
 public:
  explicit SymbolRenderer(ZetMatrix* matrix) : _matrix(matrix) {}
  bool render(int symbol, FILE* out) override {
    if (symbol < 0) {
      dbPrintf(0, "readAnsiObjexsAndWriteToAnsiFile: illegal symbol value: %d\n", symbol);
      return false;
    }
    int length = 0;
    int* items = zet::corpus::expandSymbolIntoLowerLevelItems(_matrix, symbol, &length);
    if (items == nullptr) {
      dbPrintf(0, "readAnsiObjexsAndWriteToAnsiFile: symbol %d cannot be expanded\n", symbol);
      return false;
    }
    // Only the low byte of each expanded item is written, so an item above 255 is written
    // truncated instead of refused.
    for (int i = 0; i < length; ++i) std::fputc(items[i] & 0xFF, out);
    std::fputc(' ', out);
    std::free(items);
    return true;
  }

 private:
  ZetMatrix* _matrix;
};

}  // namespace

int ZetMatrix::readAnsiObjexsAndWriteToAnsiFile(int count, char* path) {
  // Only level indices 0 and 1 are handled. At 0 the output is written byte by byte as at the
  // medium level, at 1 as symbol phrases. Any other index returns -1 before a file is opened.
  const int levelsBelow = getActualAILevelIndex();
  if (levelsBelow >= 2 || levelsBelow < 0) {
    dbPrintf(0, "### error readAnsiObjexsAndWriteToAnsiFile: cannot write Objex for AILevel %d\n", levelsBelow);
    return -1;
  }
  if (levelsBelow == 0) {
    zet::corpus::ByteRenderer renderer;
    return zet::corpus::writeGeneratedText(this, count, path, true, renderer);
  }
  const int down = getCurrentMatrixIDLevelDown();
  // The link one level down must be a valid submatrix ID that differs from the current submatrix,
  // else -1.
  if (down < 0 || down >= getMaxNumberOfMatrices() || down == getCurrentMatrixID()) {
    dbPrintf(0, "error: readAnsiObjexsAndWriteToAnsiFile: symbol has invalid downlink ID: %d\n", down);
    return -1;
  }
  SymbolRenderer renderer(this);
  // The matrix-type check is off here because the current submatrix holds symbols, not bytes.
  return zet::corpus::writeGeneratedText(this, count, path, false, renderer);
}
