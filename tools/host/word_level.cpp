/*
 * Word-level operations on a model's full level, each reached through fullLevelOf: turning word
 * learning on, finding the word submatrix above a text submatrix and back, turning bytes into
 * known word symbols, starting word generation and scoring text by its words. A text/word pair
 * counts only when the links agree both ways. wordsOf leaves the full level's current matrix ID at
 * the text submatrix, and startWordsFrom leaves it at the word submatrix.
 */
#include "word_level.h"

#include <cstdlib>
#include <memory>

#include "level_dispatch.h"
#include "model_file.h"
#include "submatrices.h"
#include "tool_error.h"

namespace zet_tool {
namespace {

// The library's arrays are released with free().
struct FreeArray {
  // Used as the unique_ptr deleter, so the symbol array is freed on every way out of wordsOf,
  // including a throwing assign.
  void operator()(int* values) const { std::free(values); }
};

// fullLevelOf gives null for a model that is not of the full level; `what` prefixes the message.
ZetMatrix* requireFull(ZetMatrixMedium* matrix, const char* what) {
  ZetMatrix* full = fullLevelOf(matrix);
  if (full == nullptr) throw UsageError(std::string(what) + ": words need a model of the full level (--level full)");
  return full;
}

// Null both for an ID outside 0 ... getMaxNumberOfMatrices()-1 and for an empty submatrix, so
// callers treat both as absent.
const ZetMatrixInfo* fullInfo(ZetMatrix* full, int id) {
  if (id < 0 || id >= full->getMaxNumberOfMatrices()) return nullptr;
  const ZetMatrixInfo* info = full->getMatrixFullInfo(id);
  return info != nullptr && !info->isEmpty() ? info : nullptr;
}

}  // namespace

// AI level 1 is the value learnsWords tests for; a wordLength of 0 or less sets only the level and
// keeps the profile's phrase length.
void enableWordLevel(ZetMatrixMedium* matrix, int wordLength) {
  ZetMatrix* full = requireFull(matrix, "words");
  full->setMatrixAILevel(1);
  if (wordLength <= 0) return;
  // The word level takes the global symbol parameters when they pass the symbol profile's check:
  // the profile itself, with the phrase length asked for.
  full->setGlobalSymbolDefaultMatrixPropertiesForSymbols();
  full->setGlobalSymbolMaxPhraseLengthForUpdateWithSequence(wordLength);
}

bool learnsWords(ZetMatrixMedium* matrix) {
  ZetMatrix* full = fullLevelOf(matrix);
  return full != nullptr && full->getMatrixAILevel() == 1;
}

// For example, text 3 with level-up 7 gives 7 only if submatrix 7's level-down is 3; a level-up
// that points back at the text itself gives -1.
int wordSubmatrixOf(ZetMatrixMedium* matrix, int textId) {
  ZetMatrix* full = fullLevelOf(matrix);
  if (full == nullptr) return -1;
  const ZetMatrixInfo* text = fullInfo(full, textId);
  if (text == nullptr || !isTextSubmatrix(text)) return -1;
  const int up = text->getCurrentMatrixIDLevelUp();
  const ZetMatrixInfo* words = up != textId ? fullInfo(full, up) : nullptr;
  return words != nullptr && words->getCurrentMatrixIDLevelDown() == textId ? up : -1;
}

int textSubmatrixBelow(ZetMatrixMedium* matrix, int wordId) {
  ZetMatrix* full = fullLevelOf(matrix);
  if (full == nullptr) return -1;
  const ZetMatrixInfo* words = fullInfo(full, wordId);
  if (words == nullptr) return -1;
  const int down = words->getCurrentMatrixIDLevelDown();
  // Through wordSubmatrixOf, so only a confirmed pair returns the text ID.
  return down != wordId && wordSubmatrixOf(matrix, down) == wordId ? down : -1;
}

WordSequence wordsOf(ZetMatrixMedium* matrix, int textId, const std::string& bytes) {
  ZetMatrix* full = requireFull(matrix, "words");
  WordSequence words;
  if (bytes.empty()) return words;
  std::vector<int> items(bytes.size());
  // Widened through unsigned char, so byte 0xE9 becomes 233, not -23.
  for (size_t i = 0; i < bytes.size(); ++i) items[i] = static_cast<unsigned char>(bytes[i]);
  // The segmentation runs in the current matrix, so the text submatrix must be current.
  full->setCurrentMatrixID(textId);
  int count = 0, unknown = 0, lineFeeds = 0;
  const std::unique_ptr<int, FreeArray> symbols(
      full->getSymbolsFromLongANSISequence(items.data(), static_cast<int>(items.size()), &count, &unknown, &lineFeeds));
  silenceLibrary();
  // A null array or a count of 0 leaves no symbols; the unknown-word count is kept either way.
  if (symbols != nullptr && count > 0) words.symbols.assign(symbols.get(), symbols.get() + count);
  words.unknownWords = unknown;
  return words;
}

void startWordsFrom(ZetMatrixMedium* matrix, int wordId, long long seed, const std::string& prime) {
  ZetMatrix* full = requireFull(matrix, "words");
  const int textId = textSubmatrixBelow(matrix, wordId);
  if (textId < 0) throw ToolError("submatrix " + std::to_string(wordId) + " is not a word level");
  full->setCurrentMatrixID(wordId);
  full->setSuccessorRandomValue(seed);
  full->resetKernelSequence(1);  // afresh from the neutral kernel: the same seed, the same words
  full->setStopFlag(wordId, 0);    // what an earlier generation left (see startFrom)
  if (prime.empty()) return;
  // The prime's letters start the text submatrix, and its words, found by the text submatrix's
  // segmentation, the word level above it.
  std::vector<int> items(prime.begin(), prime.end());
  // std::string's char may be signed; the mask maps each byte into 0 ... 255.
  for (int& item : items) item &= 0xFF;
  full->setCurrentMatrixID(textId);
  const int result = full->initializeKernelSequenceWithOriginalSequence(items.data(), static_cast<int>(items.size()), 1);
  silenceLibrary();
  // Switched back before the result is checked, so the word submatrix stays current even when
  // UsageError is thrown.
  full->setCurrentMatrixID(wordId);
  if (result < 0)
    throw UsageError("prime: the word level of submatrix " + std::to_string(textId) + " cannot start from it (code " +
                     std::to_string(result) + ")");
}

WordScore scoreWords(ZetMatrixMedium* matrix, int textId, const std::string& bytes) {
  // Checked first, so a text without a word level fails before any segmentation; empty bytes also
  // end at the ToolError below.
  const int wordId = wordSubmatrixOf(matrix, textId);
  if (wordId < 0) throw ToolError("submatrix " + std::to_string(textId) + " has no word level");
  const WordSequence words = wordsOf(matrix, textId, bytes);
  if (words.symbols.empty()) throw ToolError("no word of the text is known to submatrix " + std::to_string(wordId));
  WordScore result;
  result.textSubmatrix = textId;
  result.unknownWords = words.unknownWords;
  result.score = scoreSequence(matrix, wordId, words.symbols, nullptr);
  return result;
}

}  // namespace zet_tool
