#include "text_corpus.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "level_dispatch.h"
#include "submatrices.h"
#include "tool_error.h"
#include "word_level.h"

namespace zet_tool {

bool readFileBytes(const std::string& path, std::string* bytes) {
  std::error_code error;
  if (std::filesystem::exists(path, error) && !std::filesystem::is_regular_file(path, error))
    throw FileError(path + ": not a regular file (a device, a pipe or a folder); it is not read");
  const std::uintmax_t size = std::filesystem::file_size(path, error);
  if (!error && size > static_cast<std::uintmax_t>(kMostTextBytes))
    throw FileError(path + ": " + std::to_string(size) + " bytes, more than the " + std::to_string(kMostTextBytes) +
                    " read at once");
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

namespace {

// The writes of every text submatrix: they grow when a text is learned.
long long textWriteCount(ZetMatrixMedium* matrix) {
  long long writes = 0;
  for (int id : occupiedSubmatrices(matrix)) {
    const ZetMatrixMediumInfo* info = matrix->getMatrixMediumInfo(id);
    if (isTextSubmatrix(info)) writes += info->getNumberOfWriteCounts();
  }
  return writes;
}

}  // namespace

TextProfileScope::TextProfileScope(ZetMatrixMedium* matrix, int maxPhraseLength)
    : _matrix(matrix),
      _matrixType(matrix->getGlobalMatrixType()),
      _coordinates(matrix->getGlobalCoordinateDimension()),
      _preprocessing(matrix->getGlobalPreProcessingType()),
      _phraseLength(matrix->getGlobalMaxPhraseLengthForUpdateWithSequence()),
      _usePhrases(matrix->getGlobalUsePhrasesForUpdateMatrixWithLongANSIText()) {
  const int language = matrix->getGlobalLanguage();
  matrix->setGlobalDefaultMatrixPropertiesForANSIText();
  matrix->setGlobalLanguage(language);
  matrix->setGlobalMaxPhraseLengthForUpdateWithSequence(maxPhraseLength);
}

TextProfileScope::~TextProfileScope() {
  _matrix->setGlobalMatrixType(_matrixType);
  _matrix->setGlobalCoordinateDimension(_coordinates);
  _matrix->setGlobalPreProcessingType(_preprocessing);
  _matrix->setGlobalMaxPhraseLengthForUpdateWithSequence(_phraseLength);
  _matrix->setGlobalUsePhrasesForUpdateMatrixWithLongANSIText(_usePhrases);
}

long long learnTextFile(ZetMatrixMedium* matrix, const std::string& path, int maxPhraseLength) {
  // The library creates a text submatrix from the global parameters when they fit a text matrix:
  // for the file, they are the text profile with the chosen phrase length.
  std::vector<char> name(path.begin(), path.end());
  name.push_back('\0');
  int bytes = 0;
  int result = 0;
  bool textLearned = false;
  {
    const TextProfileScope profile(matrix, maxPhraseLength);
    const long long textWritesBefore = textWriteCount(matrix);
    result = atItsLevel(matrix, [&](auto* m) { return m->updateMatrixWithANSIFile(name.data(), &bytes, 0); });
    // With the word level, the result is the word level's: the text itself may be learned though it failed.
    textLearned = textWriteCount(matrix) > textWritesBefore;
  }
  if (result == 1) return bytes;
  if (bytes == 0) return 0;
  if (textLearned && learnsWords(matrix)) return kTextLearnedWithoutWords;
  return matrix->getNextFreeMatrixID() < 0 ? -1 : -2;
}

}  // namespace zet_tool
