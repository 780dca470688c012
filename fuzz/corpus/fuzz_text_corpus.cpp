// Fuzz target: learns whatever bytes it gets as a text file (sentence-wise, at the medium and the
// full level) and generates text from what was learned.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "zetmatrix/frame/debug.h"
#include "zetmatrix/model/ZetMatrixMedium.h"
#include "zetmatrix/symbols/ZetMatrix.h"

namespace {

template <typename Matrix>
void learnAndGenerate(Matrix* m, const std::string& input, const std::string& output, bool sentences,
                      uint8_t seed) {
  if (m == nullptr) return;
  m->setGlobalDefaultMatrixPropertiesForANSIText();
  m->setGlobalUsePhrasesForUpdateMatrixWithLongANSIText(sentences ? 1 : 0);
  // Short phrases keep each run quick; the learning walk is the same at every length.
  m->setGlobalMaxPhraseLengthForUpdateWithSequence(8);
  int bytes = 0;
  m->updateMatrixWithANSIFile(const_cast<char*>(input.c_str()), &bytes, 0);
  for (int id = 0; id < m->getMaxNumberOfMatrices(); ++id) {
    m->setCurrentMatrixID(id);
    if (m->getNumberOfWriteElements() <= 0) continue;
    m->setSuccessorRandomValue(seed);
    m->readAnsiObjexsAndWriteToAnsiFile(200, const_cast<char*>(output.c_str()));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > 4096) return 0;  // bounded: each run learns at two levels
  zetSetGlobalDebugLevel(-1);
  static const std::string input = "/tmp/fuzz_text_in_" + std::to_string(getpid()) + ".txt";
  static const std::string output = "/tmp/fuzz_text_out_" + std::to_string(getpid()) + ".txt";
  FILE* file = fopen(input.c_str(), "wb");
  if (file == nullptr) return 0;
  fwrite(data, 1, size, file);
  fclose(file);

  ZetMatrixMedium* medium = createAndInitMatrixMedium();
  learnAndGenerate(medium, input, output, (data[0] & 1) != 0, data[size - 1]);
  deleteMatrixMedium(medium);
  ZetMatrix* full = createAndInitMatrix();
  learnAndGenerate(full, input, output, (data[0] & 2) != 0, data[size - 1]);
  deleteMatrix(full);
  return 0;
}
