// Learning 8-bit text at the full level: the medium procedure with the full level's learning step,
// the keep-symbols setting of a text submatrix, and the symbol level after a learned file.
#include "corpus/symbol_level_hooks.h"
#include "corpus/text_learning_internal.h"
#include "zetmatrix/frame/debug.h"
#include "zetmatrix/symbols/ZetMatrix.h"

namespace {

class FullTextLevel : public zet::corpus::TextLevel {
 public:
  explicit FullTextLevel(ZetMatrix* matrix) : _matrix(matrix) {}
  int learnRun(int* text, int n) override { return zet::corpus::learnTextRunAtFullLevel(_matrix, text, n); }
  int learnText(int* text, int n) override { return _matrix->updateMatrixWithLongANSISequence(text, n); }
  bool globalSettingsFit() override {
    const int keep = _matrix->getGlobalKeepSymbolsWhenRemoveOverdeterminedElements();
    return _matrix->checkGlobalMatrixPropertiesForANSIText() == 1 && (keep == 0 || keep == 1);
  }
  void afterSettings(bool defaultsApplied) override {
    // The text profile's defaults keep symbols; otherwise the global flag decides.
    _matrix->setKeepSymbolsWhenRemoveOverdeterminedElements(
        defaultsApplied ? 1 : _matrix->getGlobalKeepSymbolsWhenRemoveOverdeterminedElements());
  }
  int afterFileLearned(int* items, int n, int result) override {
    if (_matrix->getMatrixAILevel() <= 0) return result;
    return zet::corpus::learnSymbolLevelFromText(_matrix, items, n, result);
  }

 private:
  ZetMatrix* _matrix;
};

}  // namespace

int ZetMatrix::updateMatrixWithLongANSISequence(int* text, int n) {
  FullTextLevel level(this);
  return zet::corpus::learnTextSequence(this, text, n, level);
}

int ZetMatrix::updateMatrixWithANSIFile(char* path, int* byteCount, int language) {
  FullTextLevel level(this);
  return zet::corpus::learnTextFile(this, path, byteCount, 0, language, level);
}

int ZetMatrix::updateMatrixWithANSIFiles(char* path, int recursive, int* byteCount) {
  const int language = byteCount != nullptr ? *byteCount : 0;
  return zet::corpus::learnTextFiles("updateMatrixWithANSIFiles", path, recursive, byteCount,
                                    [&](char* file, int* bytes) { return updateMatrixWithANSIFile(file, bytes, language); });
}
