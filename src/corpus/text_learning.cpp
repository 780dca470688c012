// Learning 8-bit text at the medium level, and the procedures both levels share: a text learned
// whole or sentence by sentence, a text file learned into the submatrix of its language, and the
// language lookup.
#include <algorithm>
#include <cstdio>
#include <vector>

#include "corpus/text_learning_internal.h"
#include "corpus/text_sentences.h"
#include "zetmatrix/frame/codepage.h"
#include "zetmatrix/frame/debug.h"

namespace zet::corpus {

namespace {

// learnTextSequence rejects any other matrix type, while a preprocessing type other than
// kTextNormalisation only draws a warning.
constexpr int kTextMatrixType = 3;
constexpr int kTextNormalisation = 1000;
// Caps the characters echoed per run; the full run is still learned.
constexpr int kPrintedSentenceLength = 1024;
const char* const kTextDescription =
    "Producer: 64-Bit Windows, (CPP-Version), ANSI text read from File ***************";

// "update with--> " and the sentence's first characters, on the devices the matrix debug output
// uses (standard output converted to the console code page, the debug file raw).
void printSentence(ZetMatrixMedium* matrix, const int* text, int n) {
  // Device 0, or a debug level of 0 or below, prints nothing. Device 1 prints to standard output,
  // 2 to the debug file, and 3 to both.
  const int device = matrix->getMatrixDebugOutputDevice();
  if (matrix->getDebugLevel() <= 0 || device == 0) return;
  const int shown = std::min(n, kPrintedSentenceLength);
  if (device == 1 || device == 3) {
    std::printf("update with--> ");
    for (int i = 0; i < shown; ++i) printfANSI("%c", static_cast<unsigned>(text[i]));
    std::printf("\n");
  }
  FILE* debugFile = zetGetDebugFile();
  if ((device == 2 || device == 3) && debugFile != nullptr) {
    std::fputs("update with--> ", debugFile);
    // The debug file receives only the low byte of each item, unconverted.
    for (int i = 0; i < shown; ++i) std::fputc(text[i] & 0xFF, debugFile);
    std::fputc('\n', debugFile);
  }
}

// A successful update marks the submatrix changed and counts it (as the integer-series learning
// does): update index, the header's number of updates and, with update records, the appended ones.
void recordSuccessfulUpdate(ZetMatrixMedium* matrix, ZetMatrixMediumInfo* info) {
  // The changed flag is set before the count below, so this submatrix is among the changed ones
  // counted.
  info->setHasBeenChanged(1);
  info->incrementUpdateIndex();
  ZetMatrixFileHeader* header = matrix->getMatrixFileHeader();
  header->incrementNumberOfMatrixUpdates();
  if (info->getAddUpdateInfo() != 1) return;
  // Starts from the header's count, clamped at 0, and adds one for each changed submatrix up to
  // the highest occupied ID. Example: header 2 with submatrices 0 and 3 changed gives 4.
  int appended = std::max(header->getNumberOfAppendedUpdates(), 0);
  const int highest = matrix->getHighestOccupiedMatrixID();
  for (int id = 0; id <= highest; ++id) {
    const ZetMatrixMediumInfo* other = matrix->getMatrixMediumInfo(id);
    if (other != nullptr && other->getHasBeenChanged() == 1) ++appended;
  }
  header->setNumberOfAppendedUpdates(appended);
}

// Restores the current submatrix when a file operation ends, on every path.
class CurrentMatrixKeeper {
 public:
  // Takes the ID at construction; the destructor puts it back on every return path.
  explicit CurrentMatrixKeeper(ZetMatrixMedium* matrix) : _matrix(matrix), _id(matrix->getCurrentMatrixID()) {}
  ~CurrentMatrixKeeper() { _matrix->setCurrentMatrixID(_id); }

 private:
  ZetMatrixMedium* _matrix;
  int _id;
};

}  // namespace

// Only a wrong matrix type or null text with a positive length fails (0). The sequence-flag and
// preprocessing mismatches only warn.
int learnTextSequence(ZetMatrixMedium* matrix, int* text, int n, TextLevel& level) {
  ZetMatrixMediumInfo* info = matrix->getMatrixMediumInfo();
  if (info == nullptr) return 0;
  if (info->getMatrixType() != kTextMatrixType) {
    dbPrintf(0, "error from updateMatrixWithLongANSISequence: matrixType (%d) is not 3\n", info->getMatrixType());
    return 0;
  }
  if (info->getUseEndOfSequence() != 1)
    dbPrintf(0, "warning from updateMatrixWithLongANSISequence: useEndOfSequence(%d) is not 1\n",
             info->getUseEndOfSequence());
  if (info->getUseStartOfSequence() != 1)
    dbPrintf(0, "warning from updateMatrixWithLongANSISequence: useStartOfSequence(%d) is not 1\n",
             info->getUseStartOfSequence());
  if (info->getPreProcessingType() != kTextNormalisation)
    dbPrintf(0, "warning from updateMatrixWithLongANSISequence: preProcessingType(%d) is not 1000\n",
             info->getPreProcessingType());
  if (n > 0 && text == nullptr) {
    dbPrintf(0, "error from updateMatrixWithLongANSISequence: no text for %d items\n", n);
    return 0;
  }
  // An empty text is learned successfully but changes nothing, so it is not counted as an update.
  if (n <= 0) return 1;
  if (info->getAddUpdateInfo() == 1) info->generateUpdateInfoSequence(text, n);

  int result = 1;
  bool learned = false;
  // Unless the phrase flag is exactly 1, the text is one run. Otherwise it is split into
  // sentences, each search starting where the last sentence ended.
  if (info->getUsePhrasesForUpdateMatrixWithLongANSIText() != 1) {
    printSentence(matrix, text, n);
    result = level.learnRun(text, n);
    learned = true;
  } else {
    Sentence sentence;
    for (int from = 0; nextSentence(text, n, from, &sentence); from = sentence.end) {
      const int length = sentence.end - sentence.begin;
      printSentence(matrix, text + sentence.begin, length);
      result = level.learnRun(text + sentence.begin, length);
      learned = true;
      if (result < 1) return result;  // the sentences before it stay learned
    }
  }
  // If no sentence was found, learned stays false: the result is 1, but no update is recorded.
  if (result > 0 && learned) recordSuccessfulUpdate(matrix, info);
  return result;
}

// First ID, in slot order up to the maximum, whose type, language and preprocessing type all
// match; -1 when none does.
int matrixIDForLanguage(ZetMatrixMedium* matrix, int matrixType, int language, int preProcessingType) {
  const int count = matrix->getMaxNumberOfMatrices();
  for (int id = 0; id < count; ++id) {
    const ZetMatrixMediumInfo* info = matrix->getMatrixMediumInfo(id);
    if (info != nullptr && info->getMatrixType() == matrixType && info->getLanguage() == language &&
        info->getPreProcessingType() == preProcessingType)
      return id;
  }
  return -1;
}

int learnTextFile(ZetMatrixMedium* matrix, char* path, int* byteCount, int maxBytes, int language,
                  TextLevel& level) {
  // Zeroed first, so a read failure leaves the count at 0.
  if (byteCount != nullptr) *byteCount = 0;
  std::vector<int> items;
  long long fileLength = 0;
  if (!readTextFile(path, maxBytes, &items, &fileLength, true)) return 0;
  const int n = static_cast<int>(items.size());
  if (byteCount != nullptr) *byteCount = n;
  if (n == 0) {
    // Nothing to learn: no submatrix is taken or changed for an empty file.
    dbPrintf(1, "updateMatrixWithANSIFile: %s is empty; nothing learned\n", path);
    return 1;
  }

  // From here on, every return restores the current submatrix ID, including the failure return
  // below.
  CurrentMatrixKeeper keeper(matrix);
  matrix->setCurrentMatrixID(0);
  // Language comes from the argument, else the global setting, else a guess. The guess uses the
  // items read when they cover the whole file; when maxBytes cut the read short, the file is read
  // again in full.
  if (language == 0) language = matrix->getGlobalLanguage();
  if (language == 0) {
    if (static_cast<long long>(n) == fileLength) {
      language = languageOfItems(items.data(), n);
    } else {
      language = matrix->getLanguageIDFromAnsiFile(path);  // the guess reads the whole file
    }
  }

  // The lookup uses the global matrix type and preprocessing type. A new ID sets the number of
  // matrices to id + 1 unconditionally.
  int id = matrixIDForLanguage(matrix, matrix->getGlobalMatrixType(), language, matrix->getGlobalPreProcessingType());
  if (id < 0) {
    id = matrix->getNextFreeMatrixID();
    if (id < 0) {
      dbPrintf(0, "updateMatrixWithANSIFile (%s): could not find a free matrixID for languageID %d\n", path, language);
      dbPrintf(0, "please restart and set maxNumberOfMatrices to a value > %d!\n", matrix->getMaxNumberOfMatrices());
      return 0;
    }
    matrix->setNumberOfMatrices(id + 1);
  }
  matrix->setCurrentMatrixID(id);
  bool defaultsApplied = false;
  if (level.globalSettingsFit()) {
    matrix->applyGlobalMatrixProperties();
  } else {
    dbPrintf(0, "updateMatrixWithANSIFile: checkGlobalMatrixPropertiesForAnsiText() failed. Applying default values\n");
    matrix->setDefaultMatrixPropertiesForANSIText(path);
    defaultsApplied = true;
  }
  // Always called, with whether the defaults replaced the global settings.
  level.afterSettings(defaultsApplied);
  matrix->setLanguage(language);
  matrix->setNameOfUpdateFile(path);
  matrix->setMatrixDescription(const_cast<char*>(kTextDescription));
  int result = level.learnText(items.data(), n);
  // afterFileLearned runs only after a successful learn, and its value becomes the file's result.
  if (result > 0) result = level.afterFileLearned(items.data(), n, result);
  return result;
}

}  // namespace zet::corpus

// ---- the medium level ----

namespace {

// learnText goes back through updateMatrixWithLongANSISequence, so files also get the type checks
// and sentence splitting of learnTextSequence, and each run goes through learnRun.
class MediumTextLevel : public zet::corpus::TextLevel {
 public:
  explicit MediumTextLevel(ZetMatrixMedium* matrix) : _matrix(matrix) {}
  int learnRun(int* text, int n) override {
    ZetMatrixMediumInfo* info = _matrix->getMatrixMediumInfo();
    return _matrix->updateMatrixWithCombinedSequence(text, n, 3, 1, info->getPreProcessingType(), 0);
  }
  int learnText(int* text, int n) override { return _matrix->updateMatrixWithLongANSISequence(text, n); }
  bool globalSettingsFit() override { return _matrix->checkGlobalMatrixPropertiesForANSIText() == 1; }

 private:
  ZetMatrixMedium* _matrix;
};

}  // namespace

int ZetMatrixMedium::updateMatrixWithLongANSISequence(int* text, int n) {
  MediumTextLevel level(this);
  return zet::corpus::learnTextSequence(this, text, n, level);
}

int ZetMatrixMedium::updateMatrixWithANSIFile(char* path, int* byteCount, int maxBytes) {
  MediumTextLevel level(this);
  return zet::corpus::learnTextFile(this, path, byteCount, maxBytes, 0, level);
}

int ZetMatrixMedium::updateMatrixWithANSIFiles(char* path, int recursive, int* byteCount) {
  // On entry, *byteCount serves as the byte limit for every file in the folder; learnTextFiles
  // then receives the same pointer for the counts.
  const int maxBytes = byteCount != nullptr ? *byteCount : 0;
  return zet::corpus::learnTextFiles("updateMatrixWithANSIFiles", path, recursive, byteCount,
                                    [&](char* file, int* bytes) { return updateMatrixWithANSIFile(file, bytes, maxBytes); });
}

int ZetMatrixMedium::getLanguageIDFromAnsiFile(char* path) {
  std::vector<int> items;
  long long fileLength = 0;
  // A read failure gives language 0; otherwise the language is guessed from the whole file's
  // items.
  if (!zet::corpus::readTextFile(path, 0, &items, &fileLength, false)) return 0;
  return zet::corpus::languageOfItems(items.data(), static_cast<long long>(items.size()));
}

int ZetMatrixMedium::getMatrixIDForLanguage(int matrixType, int language, int preProcessingType) {
  return zet::corpus::matrixIDForLanguage(this, matrixType, language, preProcessingType);
}
