/*
 * Teaches a text file's raw bytes to the text submatrix of the matrix's global language, creating
 * that submatrix and setting its properties on first use. generateText reads bytes back out of a
 * given submatrix, one item at a time, from a seeded start.
 */
#include "text_corpus.h"

#include <fstream>
#include <iterator>
#include <vector>

#include "submatrices.h"

namespace zet_tool {

bool readFileBytes(const std::string& path, std::string* bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  // Reads the whole file in binary mode, so every byte, line endings included, is kept as it is.
  bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

long long learnTextFile(ZetMatrixMedium* matrix, const std::string& path, int maxPhraseLength) {
  std::string bytes;
  // An unreadable or empty file teaches nothing and returns 0. A result of -1 means no free
  // submatrix, and -2 means the library update failed.
  if (!readFileBytes(path, &bytes) || bytes.empty()) return 0;
  const int language = matrix->getGlobalLanguage();
  int id = textSubmatrixForLanguage(matrix, language);
  const bool fresh = id < 0;
  if (fresh) id = matrix->getNextFreeMatrixID();
  if (id < 0) return -1;
  matrix->setCurrentMatrixID(id);
  if (fresh) {
    // A mutable, NUL-terminated copy of the path is passed as the new submatrix's name.
    std::vector<char> name(path.begin(), path.end());
    name.push_back('\0');
    matrix->setDefaultMatrixPropertiesForANSIText(name.data());
    matrix->setLanguage(language);
    matrix->setMaxPhraseLengthForUpdateWithSequence(maxPhraseLength);
    // The matrix count is raised only when the new id lies past it.
    if (id + 1 > matrix->getNumberOfMatrices()) matrix->setNumberOfMatrices(id + 1);
  }
  std::vector<int> items(bytes.size());
  // Bytes enter as unsigned values 0..255, so bytes above 0x7F do not turn negative.
  for (size_t i = 0; i < bytes.size(); ++i) items[i] = static_cast<unsigned char>(bytes[i]);
  const int result = matrix->updateMatrixWithLongINTSequence(items.data(), static_cast<int>(items.size()));
  return result == 1 ? static_cast<long long>(bytes.size()) : -2;
}

std::string generateText(ZetMatrixMedium* matrix, int id, int count, long long seed) {
  matrix->setCurrentMatrixID(id);
  matrix->setSuccessorRandomValue(seed);
  matrix->resetKernelSequence(0);
  std::string text;
  text.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    double probability = 0, stopProbability = 0;
    const int* item = matrix->readObjexFromMatrix(&probability, &stopProbability);
    // A missing item or one outside a byte becomes a newline and restarts the context, so the text
    // always has exactly `count` characters.
    if (item == nullptr || item[0] < 0 || item[0] > 255) {
      text.push_back('\n');
      matrix->resetKernelSequence(0);
      continue;
    }
    text.push_back(static_cast<char>(item[0]));
  }
  return text;
}

}  // namespace zet_tool
