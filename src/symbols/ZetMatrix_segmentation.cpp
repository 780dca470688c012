// Segmentation of a sequence into the symbols of its submatrix: longest match for any sequence,
// word by word for text.
#include <cstdlib>
#include <vector>

#include "symbols/hierarchy_internal.h"
#include "zetmatrix/frame/debug.h"
#include "zetmatrix/frame/progress.h"

namespace {

// The result array of a segmentation: room for one entry per item, shrunk to what was found.
struct SymbolList {
  // Owned array allocated with malloc in reserve and freed here unless release has handed it over;
  // append writes without a capacity check, so callers reserve at least as many entries as they
  // can append.
  int* values = nullptr;
  int count = 0;
  ~SymbolList() { std::free(values); }
  // Allocates capacity ints, and at least one when capacity is zero or negative, so a pointer
  // exists even for an empty result; false when malloc fails, on which the callers return null.
  bool reserve(int capacity) {
    values = static_cast<int*>(std::malloc(sizeof(int) * static_cast<size_t>(capacity > 0 ? capacity : 1)));
    return values != nullptr;
  }
  void append(int value) { values[count++] = value; }
  // Hands the array over (null when empty).
  int* release() {
    // With nothing appended the result is null and values stays set, so the destructor frees the
    // reserved block.
    if (count == 0) return nullptr;
    int* shrunk = static_cast<int*>(std::realloc(values, sizeof(int) * static_cast<size_t>(count)));
    // If realloc cannot shrink, the larger original block, which still holds every entry, is
    // returned instead.
    int* result = shrunk != nullptr ? shrunk : values;
    // Clearing values hands ownership to the caller, who frees the array with free; the destructor
    // then frees nothing.
    values = nullptr;
    return result;
  }
};

// Owns the preprocessed copy of the input and frees it on every return path; length counts values,
// not items.
struct Processed {
  int* values = nullptr;
  int length = 0;
  ~Processed() { std::free(values); }
};

}  // namespace

// ---- longest match ----

namespace {

// Longest-match segmentation of the current submatrix; handles instead of IDs when wantHandles.
int* segmentLongestMatch(ZetMatrix* m, int* original, int length, int* numberOfSymbols, bool wantHandles) {
  *numberOfSymbols = 0;
  ZetMatrixInfo* info = m->getMatrixFullInfo();
  if (info == nullptr || original == nullptr || length <= 0) return nullptr;
  // c is the number of values per item: the preprocessed sequence is read as consecutive groups of
  // c values, and each descent step consumes one group.
  const int c = info->getCoordinateDimension();
  if (c < 1) return nullptr;
  Processed p;
  p.values = m->getPreProcessedSequenceFromOriginalSequence(original, length, &p.length);
  if (p.values == nullptr) return nullptr;
  // Integer division drops a trailing partial group: 7 values with c = 3 give 2 items, and the
  // seventh value is never matched.
  const int items = p.length / c;
  SymbolList result;
  // One entry per item is enough, because every append advances s past at least one item.
  if (items <= 0 || !result.reserve(items)) return nullptr;
  const bool text = info->getMatrixType() == zet::kTextMatrixType;
  const int maxIndex = info->getMaximalMatrixIndex();
  const int root = m->getCurrentMatrixID();
  const char* name = wantHandles ? "getSymbolHandlesFromAnyLong..()" : "getSymbolsFromAnyLong..()";
  if (!wantHandles)
    zetSetProgressText("getSymbolsFromAnySequence: (%d) items",
                  items);
  // Each pass descends from the submatrix root starting at item s and remembers the deepest
  // element on the way that carries an in-range symbol, which is the longest match starting at s.
  for (int s = 0; s < items;) {
    if (!wantHandles) matrixProgressDisplay(s, items);
    int found = -1, foundEnd = -1;
    bool ranToEnd = false;
    int position = root;
    for (int k = 1;; ++k) {
      // item is the index of the item consumed at step k, so k counts the items matched so far
      // from s.
      const int item = s + k - 1;
      position = zet::descend(m, position, p.values + static_cast<size_t>(item) * c, c);
      if (position < 0) break;
      const ZetMatrixElement* e = m->getFullElement(position);
      const int symbol = e->_symbolID;
      if (symbol > 0) {
        // A symbol ID above the maximal matrix index is only reported and not taken as a match,
        // but the descent may still go on to a longer one.
        if (symbol > maxIndex) {
          dbPrintf(0, wantHandles ? "getSymbolHandlesFromAnyLong..(): Symbol %d exceeds max. matrix index %d\n"
                                  : "getSymbolsFromAnyLong..(): Symbol %d exceeds max. matrix index %d\n",
                   symbol, maxIndex);
        } else {
          // Later hits overwrite earlier ones, so the longest match wins; with handles the
          // element's block position is stored instead of its symbol ID.
          found = wantHandles ? position : symbol;
          foundEnd = item;
          const int level = wantHandles ? 6 : 4;
          // The guard keeps phraseText from building its string when the message would not be
          // output.
          if (zet::wouldPrint(level)) {
            if (wantHandles)
              dbPrintf(level, "%s: Symbol %d with handle %d found\n", name, symbol, position);
            else
              dbPrintf(level, "%s: Symbol found %d\n", name, symbol);
            dbPrintf(level, "orig: %s\n",
                     zet::phraseText(p.values + static_cast<size_t>(s) * c, k * c, text).c_str());
          }
        }
      }
      // Reaching the last item ends this descent; ranToEnd then ends the whole scan once this
      // descent's match, if any, has been placed.
      if (s + k >= items) {
        ranToEnd = true;
        break;
      }
      // Without a symbol here, the descent goes on only while the element has a child link and has
      // been written; an element carrying a symbol always lets it continue in search of a longer
      // match.
      if (symbol <= 0 && !(e->_offsetToElementInNextDimension != 0 && e->_writeCount > 0)) break;
    }
    // Example: with matches over items s..s+1 and s..s+3, found ends at s+3, that entry is
    // appended and the next descent starts at s+4; with no match item s yields no entry and the
    // scan moves on by one.
    if (found >= 0) {
      result.append(found);
      s = foundEnd + 1;
    } else {
      ++s;
    }
    // The scan ends here whether or not the match just placed reached the last item.
    if (ranToEnd) break;
  }
  // Shows completion even when the scan ended early through ranToEnd.
  if (!wantHandles) matrixProgressDisplay(items, items);
  *numberOfSymbols = result.count;
  return result.release();
}

}  // namespace

// The guard restores the current submatrix on return; a null numberOfSymbols is replaced by a
// local, so the segmentation can always write its count.
int* ZetMatrix::getSymbolsFromAnyLongSequence(int* original, int length, int* numberOfSymbols) {
  int ignored = 0;
  zet::CurrentMatrixGuard guard(this);
  return segmentLongestMatch(this, original, length, numberOfSymbols ? numberOfSymbols : &ignored, false);
}

// Same segmentation, but each entry is the block position of the matched element, and no progress
// is displayed.
int* ZetMatrix::getSymbolHandlesFromAnyLongSequence(int* original, int length, int* numberOfSymbols) {
  int ignored = 0;
  zet::CurrentMatrixGuard guard(this);
  return segmentLongestMatch(this, original, length, numberOfSymbols ? numberOfSymbols : &ignored, true);
}

// ---- words of text ----

namespace {

// Tallies of one word segmentation: symbols counts every result entry, line-feed entries included;
// unknown counts words without a usable symbol; predefined counts line-feed entries.
struct WordCounts {
  int symbols = 0, unknown = 0, predefined = 0;
};

// Splits the preprocessed sequence into words using the marker array, where bit 0 marks a word's
// first value and bit 1 its last, and looks each whole word up from the submatrix root. Words
// found with an in-range symbol are appended as IDs or handles; unknown and predefined are only
// added to, so the caller passes zeroed counts.
int* segmentWords(ZetMatrix* m, int* original, int length, WordCounts* counts, bool wantHandles) {
  ZetMatrixInfo* info = m->getMatrixFullInfo();
  if (info == nullptr || original == nullptr || length <= 0) return nullptr;
  // A missing word is reported only when its length is within this limit; longer ones are counted
  // as unknown without a message.
  const int maxPhrase = info->getMaxPhraseLengthForUpdateWithSequence();
  Processed p;
  p.values = m->getPreProcessedSequenceFromOriginalSequence(original, length, &p.length);
  if (p.values == nullptr) return nullptr;
  int words = 0;
  // markers is allocated by the matrix and is freed here with free on every path after this point.
  int* markers = m->getSymbolMarkersFromPreProcessedCombinedSequence(p.values, p.length, &words);
  if (markers == nullptr) {
    dbPrintf(0, "getSymbolsFromLongAnsi..(): symbolMarkers = NULL\n");
    return nullptr;
  }
  SymbolList result;
  // At most one word and one line-feed entry per two items.
  if (!result.reserve(p.length)) {
    std::free(markers);
    return nullptr;
  }
  const int maxIndex = info->getMaximalMatrixIndex();
  const int root = m->getCurrentMatrixID();
  if (!wantHandles)
    zetSetProgressText("getSymbolsFromANSISequence: (%d) items",
                  p.length);
  // Line feeds between words are counted, and any nonzero number becomes a single entry before the
  // next word: two line feeds between ab and cd give ab, LF, cd. Line feeds after the last word
  // add nothing.
  int lineFeeds = 0;
  for (int i = 0; i < p.length; ++i) {
    if (!wantHandles) matrixProgressDisplay(i, p.length);
    if ((markers[i] & 1) == 0) {
      lineFeeds += p.values[i] == zet::kLineFeedSymbol;
      continue;
    }
    if (lineFeeds > 0) {
      // As a handle the line feed entry is 0, so the handle array keeps one entry for each entry
      // of the symbol array and the two stay aligned index by index.
      result.append(wantHandles ? 0 : zet::kLineFeedSymbol);
      ++counts->predefined;
      dbPrintf(4, "getSymbolsFromLongAnsi..(): LF-Symbol added\n\n");
      lineFeeds = 0;
    }
    // The word runs to the first value whose marker has bit 1 set, or to the end of the sequence
    // when none has.
    int last = i;
    while ((markers[last] & 2) == 0 && last + 1 < p.length) ++last;
    const int wordLength = last - i + 1;
    const int* word = p.values + i;
    // Each value of the word is one step below the root, unlike longest match, which steps by
    // groups of c values.
    const int position = zet::descend(m, root, word, wordLength);
    const ZetMatrixElement* e = position >= 0 ? m->getFullElement(position) : nullptr;
    if (e == nullptr) {
      if (wordLength <= maxPhrase) {
        dbPrintf(0, "getSymbolsFromLongAnsi..(): matrix element not exist unexpected\n");
        if (!wantHandles && zet::wouldPrint(0)) dbPrintf(0, "orig: %s\n", zet::phraseText(word, wordLength, true).c_str());
      }
      ++counts->unknown;
    } else if (e->_symbolID <= 0) {
      if (wordLength <= maxPhrase)
        dbPrintf(0, "getSymbolsFromLongAnsi..(): symbol with handle %d not exist unexpected\n", position);
      ++counts->unknown;
    } else if (e->_symbolID > maxIndex) {
      dbPrintf(0, wantHandles ? "getSymbolHandlesFromLongAnsi..(): Symbol %d exceeds max. matrix index %d\n"
                              : "getSymbolsFromLongAnsi..(): Symbol %d exceeds max. matrix index %d\n",
               e->_symbolID, maxIndex);
    } else if (wantHandles) {
      result.append(position);
      dbPrintf(6, "getSymbolHandlesFromLongAnsi..(): Symbol %d with handle %d added\n", e->_symbolID, position);
    } else {
      result.append(e->_symbolID);
      if (zet::wouldPrint(4)) {
        dbPrintf(4, "getSymbolsFromLongAnsi..(): Symbol added %d\n", e->_symbolID);
        dbPrintf(4, "orig: %s\n", zet::phraseText(word, wordLength, true).c_str());
      }
    }
    // Setting i to the word's last value makes the loop's increment continue right after the word.
    i = last;
  }
  if (!wantHandles) matrixProgressDisplay(p.length, p.length);
  std::free(markers);
  // Set only here; after an early return the counts stay as the caller passed them.
  counts->symbols = result.count;
  return result.release();
}

// Runs the word segmentation under a guard that restores the current submatrix, and copies the
// counts to whichever output pointers are non-null; since counts starts zeroed, a failed
// segmentation reports zeros.
int* wordSegmentation(ZetMatrix* m, int* original, int length, int* numberOfSymbols, int* numberOfUnknownSymbols,
                      int* numberOfPredefinedSymbols, bool wantHandles) {
  zet::CurrentMatrixGuard guard(m);
  WordCounts counts;
  int* result = segmentWords(m, original, length, &counts, wantHandles);
  if (numberOfSymbols) *numberOfSymbols = counts.symbols;
  if (numberOfUnknownSymbols) *numberOfUnknownSymbols = counts.unknown;
  if (numberOfPredefinedSymbols) *numberOfPredefinedSymbols = counts.predefined;
  return result;
}

}  // namespace

int* ZetMatrix::getSymbolsFromLongANSISequence(int* original, int length, int* numberOfSymbols,
                                               int* numberOfUnknownSymbols, int* numberOfPredefinedSymbols) {
  return wordSegmentation(this, original, length, numberOfSymbols, numberOfUnknownSymbols, numberOfPredefinedSymbols,
                          false);
}

int* ZetMatrix::getSymbolHandlesFromLongANSISequence(int* original, int length, int* numberOfSymbols,
                                                     int* numberOfUnknownSymbols, int* numberOfPredefinedSymbols) {
  return wordSegmentation(this, original, length, numberOfSymbols, numberOfUnknownSymbols, numberOfPredefinedSymbols,
                          true);
}

// ---- by matrix type ----

int* ZetMatrix::getNextLevelSymbolsFromOriginalObjects(int* original, int length, int* numberOfSymbols,
                                                       int* numberOfUnknownSymbols, int* numberOfPredefinedSymbols) {
  // Outputs are zeroed first, so they are defined when info is missing or when type 1 yields no
  // segmentation.
  if (numberOfSymbols) *numberOfSymbols = 0;
  if (numberOfUnknownSymbols) *numberOfUnknownSymbols = 0;
  if (numberOfPredefinedSymbols) *numberOfPredefinedSymbols = 0;
  ZetMatrixInfo* info = getMatrixFullInfo();
  if (info == nullptr) return nullptr;
  dbPrintf(3, "start getSymbolsFromOriginalObjects() for sequence with %d items...\n", length);
  int* symbols = nullptr;
  const int type = info->getMatrixType();
  // Text type is split into words, type 1 gets no symbols and returns null, and any other type
  // uses longest match.
  if (type == zet::kTextMatrixType)
    symbols = getSymbolsFromLongANSISequence(original, length, numberOfSymbols, numberOfUnknownSymbols,
                                             numberOfPredefinedSymbols);
  else if (type != 1)
    symbols = getSymbolsFromAnyLongSequence(original, length, numberOfSymbols);
  dbPrintf(3, "finshed getNextLevelSymbolsFromLongOriginalObjexts()\n");
  return symbols;
}

int* ZetMatrix::getNextLevelSymbolHandlesFromOriginalObjects(int* original, int length, int* numberOfSymbols,
                                                             int* numberOfUnknownSymbols,
                                                             int* numberOfPredefinedSymbols) {
  if (numberOfSymbols) *numberOfSymbols = 0;
  if (numberOfUnknownSymbols) *numberOfUnknownSymbols = 0;
  if (numberOfPredefinedSymbols) *numberOfPredefinedSymbols = 0;
  ZetMatrixInfo* info = getMatrixFullInfo();
  if (info == nullptr) return nullptr;
  const int type = info->getMatrixType();
  if (type == zet::kTextMatrixType)
    return getSymbolHandlesFromLongANSISequence(original, length, numberOfSymbols, numberOfUnknownSymbols,
                                                numberOfPredefinedSymbols);
  // Type 1 returns null here as in the symbol version, so the symbol and handle results for one
  // matrix stay in step.
  if (type == 1) return nullptr;
  return getSymbolHandlesFromAnyLongSequence(original, length, numberOfSymbols);
}
