// Word markers of text and the symbols that learning attaches to whole words.
//
// A phrase written while text is learned receives a symbol exactly when its first item starts a
// word (marker bit 0), its last item ends a word (bit 1) and no item strictly between them carries
// a mark. With the markers of a run and, per item, the next marked item after it, that test is
// O(1) per phrase: the learning loop asks it for every one of its n x L writes.
#include <cstdlib>
#include <cstring>

#include "symbols/hierarchy_internal.h"
#include "zetmatrix/frame/debug.h"
#include "zetmatrix/frame/progress.h"

namespace zet {

std::string phraseText(const int* values, int count, bool asCharacters) {
  std::string text;
  char number[16];
  for (int i = 0; i < count; ++i) {
    if (asCharacters) {
      text += static_cast<char>(values[i]);
    } else {
      std::snprintf(number, sizeof number, "%d,", values[i]);
      text += number;
    }
  }
  return text;
}

bool wouldPrint(int level) { return zetGetGlobalDebugOutputDevice() != 0 && zetGetGlobalDebugLevel() >= level; }

namespace {

// Fills markers (length entries, zeroed first) and returns the number of words.
int markWords(const int* sequence, int length, int* markers) {
  std::memset(markers, 0, sizeof(int) * static_cast<size_t>(length));
  int words = 0;
  for (int i = 0; i < length;) {
    if (isWordSeparator(sequence[i])) {
      ++i;
      continue;
    }
    const int first = i;
    while (i < length && !isWordSeparator(sequence[i])) ++i;
    markers[first] |= 1;
    markers[i - 1] |= 2;
    ++words;
  }
  return words;
}

}  // namespace
}  // namespace zet

int* ZetMatrix::getSymbolMarkersFromPreProcessedCombinedSequence(int* sequence, int length, int* numberOfWords) {
  if (numberOfWords) *numberOfWords = 0;
  ZetMatrixInfo* info = getMatrixFullInfo();
  if (info == nullptr) return nullptr;
  if (info->getMatrixType() != zet::kTextMatrixType) {
    dbPrintf(5,
             "matrixID %d: getSymbolMarkersFromPreProcessedCombinedSequence: currently only available for matrixType 3 "
             "(ANSI)\n",
             _currentMatrixID);
    return nullptr;
  }
  if (sequence == nullptr || length <= 0) return nullptr;
  auto* markers = static_cast<int*>(std::malloc(sizeof(int) * static_cast<size_t>(length)));
  if (markers == nullptr) {
    dbPrintf(0, "getSymbolMarkersFromPreProcessedCombinedSequence: out of memory\n");
    return nullptr;
  }
  zetSetProgressText("getSymbolMarkersFromPreProcessedCombinedSequence: (%d) items", length);
  matrixProgressDisplay(0, length);
  const int words = zet::markWords(sequence, length, markers);
  matrixProgressDisplay(length, length);
  if (numberOfWords) *numberOfWords = words;
  return markers;
}

int ZetMatrix::updateMatrixWithCombinedSequence(int* sequence, int length, int matrixType, int coordinateDimension,
                                                int preProcessingType, int allowLargeIndices, int* symbolMarkers) {
  _givenMarkers = symbolMarkers;
  const int result = ZetMatrixMedium::updateMatrixWithCombinedSequence(sequence, length, matrixType, coordinateDimension,
                                                                       preProcessingType, allowLargeIndices);
  _givenMarkers = nullptr;
  _learningMarkers.clear();
  _nextMarkedItem.clear();
  return result;
}

void ZetMatrix::afterPhraseWrite(const int* processed, int itemCount, int start, int items, int position) {
  if (start == 0 && items == 1) {
    // A new training run: its markers (none for a submatrix that is not text and got none).
    _learningMarkers.clear();
    _nextMarkedItem.clear();
    ZetMatrixInfo* info = getMatrixFullInfo();
    const bool text = info != nullptr && info->getMatrixType() == zet::kTextMatrixType &&
                      info->getCoordinateDimension() == 1;
    if (_givenMarkers == nullptr && !text) return;
    try {
      _learningMarkers.resize(static_cast<size_t>(itemCount));
      _nextMarkedItem.resize(static_cast<size_t>(itemCount));
    } catch (...) {
      dbPrintf(0, "updateMatrixWithCombinedSequence: no memory for the word markers; no symbols attached\n");
      _learningMarkers.clear();
      _nextMarkedItem.clear();
      return;
    }
    if (_givenMarkers != nullptr)
      std::memcpy(_learningMarkers.data(), _givenMarkers, sizeof(int) * static_cast<size_t>(itemCount));
    else
      zet::markWords(processed, itemCount, _learningMarkers.data());
    int next = itemCount;
    for (int i = itemCount - 1; i >= 0; --i) {
      _nextMarkedItem[static_cast<size_t>(i)] = next;
      if (_learningMarkers[static_cast<size_t>(i)] != 0) next = i;
    }
  }
  if (_learningMarkers.empty() || start < 0 || items < 1 || start + items > static_cast<int>(_learningMarkers.size()))
    return;
  const int last = start + items - 1;
  // One word: it starts at `start` and its last item is `last`. Inside a word only its first and
  // last items carry a marker, so the word that starts at `start` ends at the next marked item
  // (or at `start` itself for a word of one item); "a a" starts and ends a word but is two.
  const int startMarker = _learningMarkers[static_cast<size_t>(start)];
  const bool wholeWord = (startMarker & 1) != 0 && (_learningMarkers[static_cast<size_t>(last)] & 2) != 0 &&
                         (items == 1 || ((startMarker & 2) == 0 && _nextMarkedItem[static_cast<size_t>(start)] == last));
  if (wholeWord) assignSymbol(position, 1);
}
