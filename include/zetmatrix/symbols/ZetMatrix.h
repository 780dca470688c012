// ZetMatrix: the full matrix level, a sequence model with symbols.
//
// A symbol is a positive integer that names one phrase (index vector) of a submatrix: the element
// ending the phrase carries the symbol ID. A symbol-level submatrix (one level up) learns sequences
// of symbol IDs; for each symbol s it holds the symbol entry, the element of the one-item vector
// (s), whose downlink handle is the block position of the phrase end one level down. Submatrices
// are linked into a level chain by the matrixIDLevelDown/Up fields of their ZetMatrixInfo records.
// All submatrices share one element block, so a handle is valid across submatrices.
//
// The class reuses the engine and the medium write with 48-byte elements. Downlinks stay valid
// when fields move: before a member carrying a symbol above 255 moves, the downlink of its symbol
// entry in the level-up submatrix of the member's own submatrix follows it. Symbol entries keep
// their downlinks when their own field moves (they point elsewhere in the block).
//
// Returned arrays are new heap arrays released with s_Free unless stated otherwise.
// Not thread-safe: a matrix is used from one thread at a time.
#pragma once

#include <vector>

#include "zetmatrix/export.h"
#include "zetmatrix/model/ZetMatrixMedium.h"
#include "zetmatrix/symbols/ZetMatrixElement.h"
#include "zetmatrix/symbols/ZetMatrixInfo.h"

class ZET_EXPORT ZetMatrix : public ZetMatrixMedium {
 public:
  ZetMatrix();
  ~ZetMatrix() override;

  // The full-level record of the current (or given) submatrix; null when there is none.
  ZetMatrixInfo* getMatrixFullInfo() const;
  ZetMatrixInfo* getMatrixFullInfo(int matrixID) const;
  // The full-level element at a block position, or null.
  ZetMatrixElement* getFullElement(int handle) const;

#define ZET_SYMBOL_INFO_FORWARD(levels, result, failure, name, params, args) \
  result name params { return getMatrixFullInfo()->name args; }
#include "zetmatrix/symbols/symbol_info_forwarding.def"
#undef ZET_SYMBOL_INFO_FORWARD

  // ---- the level chain ----
  // Steps from the current submatrix down the matrixIDLevelDown chain until an ID outside the
  // submatrices: 0 for a basic-level submatrix, 1 for the symbol level above it. A chain that
  // loops is cut after maxNumberOfMatrices steps (with a message) and -1 returned.
  int getActualAILevelIndex();

  // ---- symbols ----
  // Increments the current record's symbol counter and returns the new ID (attaches it nowhere).
  int getNewSymbolID();
  // The downlink of the symbol entry of symbolID in the current submatrix; -1 when it is absent.
  int getSymbolDownLinkHandleFromSymbol(int symbolID);
  // Sets the downlink of the symbol entry of symbols[i] to handles[i] for i < count (warning for a
  // negative handle, which is stored; a missing entry is reported and skipped). 1 done, 0 for
  // null arrays or a negative count.
  int updateSymbolDownLinkHandlesForSymbols(int* symbols, int* handles, int count);
  // Position of the symbol entry of symbolID in submatrix matrixID, or -1.
  int getSymbolEntryPosition(int matrixID, int symbolID) const;

  // ---- writing ----
  using ZetMatrixMedium::writeMatrixData;
  // The medium write, and with symbolFlag > 0 a phrase end without a symbol receives a new symbol
  // of the current submatrix (numberOfSymbols + 1). A phrase keeps the first symbol it received;
  // symbolFlag < 0 on an element without a symbol prints "negtive symbolID unexpected\n". 1 / 0.
  int writeMatrixData(int* indexVector, int length, long long value, char isStart, char isLast, int symbolFlag);
  int writeMatrixData(int* indexVector, int length, long long value, char startsSequence, char endsSequence);
  // The full write with isStart, isLast and symbolFlag 0.
  int writeMatrixElement(int* indexVector, int length, long long value);
  int writeMatrixElement32(int* values, int count, long long value);
  int writeMatrixElement64(long long* values, int count, long long value);
  // Frees the element at handle (an empty position is left alone; roots are refused). With
  // updateCounters 1 a start element lowers numberOfStartElements and a symbol-carrying one
  // numberOfSymbols; numberOfMatrixElements always drops. The caller unlinks the element from its
  // field first. 1 freed, 0 otherwise.
  int clearMatrixElement(int handle, int updateCounters);

  // Prints (at minimumDebugLevel) the vector, its existence and counters, and " (SYMBOL %d, handle
  // %d) " when its element carries a symbol.
  void printIndexVector(int* indexVector, int length, int minimumDebugLevel);

#include "zetmatrix/symbols/maintenance_methods.inc"
#include "zetmatrix/symbols/music_corpus_full_methods.inc"

  // ======== the hierarchy: learning and expansion across levels (ZetMatrix_hierarchy*.cpp) ========
  // Every operation acts on the current submatrix and makes it current again before it returns, on
  // every path. Returned arrays are new heap arrays the caller frees with s_Free; null on failure
  // (with every count 0). A word is a maximal run of items that are not separators (values up to 32,
  // and 160); the line-feed symbol 10 stands between words for one or more line feeds.

  // ---- learning text with symbols ----
  using ZetMatrixMedium::updateMatrixWithCombinedSequence;
  // The medium training run; every phrase that is exactly one word (by the markers) receives a
  // symbol when it is written. symbolMarkers null: the markers of the preprocessed sequence (text
  // submatrices only). REQUIRES: a given marker array holds one entry per item of the preprocessed
  // sequence.
  int updateMatrixWithCombinedSequence(int* sequence, int length, int matrixType, int coordinateDimension,
                                       int preProcessingType, int allowLargeIndices, int* symbolMarkers);
  // One entry per item: bit 0 marks the first, bit 1 the last item of a word. Text submatrices
  // (matrix type 3) only; *numberOfWords receives the number of words. Cost O(length).
  int* getSymbolMarkersFromPreProcessedCombinedSequence(int* sequence, int length, int* numberOfWords);

  // ---- segmentation into symbols ----
  // Longest match from left to right over the preprocessed sequence: the symbol IDs (or the handles
  // of the symbol-carrying elements) of the longest known symbols; positions no symbol starts at
  // are skipped. Cost O(length x longest stored phrase).
  int* getSymbolsFromAnyLongSequence(int* original, int length, int* numberOfSymbols);
  int* getSymbolHandlesFromAnyLongSequence(int* original, int length, int* numberOfSymbols);
  // Word segmentation of text: one symbol (handle) per known word, the line-feed entry (10; handle
  // variant 0) before a word that follows line feeds. numberOfSymbols counts every entry,
  // numberOfPredefinedSymbols the line-feed entries, numberOfUnknownSymbols the words without a
  // symbol (they are skipped). Any count pointer may be null.
  int* getSymbolsFromLongANSISequence(int* original, int length, int* numberOfSymbols, int* numberOfUnknownSymbols,
                                      int* numberOfPredefinedSymbols);
  int* getSymbolHandlesFromLongANSISequence(int* original, int length, int* numberOfSymbols,
                                            int* numberOfUnknownSymbols, int* numberOfPredefinedSymbols);
  // By matrix type: none for type 1, word segmentation for type 3, longest match otherwise.
  int* getNextLevelSymbolsFromOriginalObjects(int* original, int length, int* numberOfSymbols,
                                              int* numberOfUnknownSymbols, int* numberOfPredefinedSymbols);
  int* getNextLevelSymbolHandlesFromOriginalObjects(int* original, int length, int* numberOfSymbols,
                                                    int* numberOfUnknownSymbols, int* numberOfPredefinedSymbols);

  // ---- the symbol level ----
  // Segments the original sequence of the current (basic) submatrix into symbols, learns the symbol
  // sequence into the symbol submatrix one level up (created and linked on first use) and points
  // every symbol entry's downlink at its phrase end. The result of that learning (1 after the
  // downlinks were set), or 0.
  int updateMatrixFromBasicLevel(int* original, int length);
  // The kernel of the current submatrix from the original sequence and, with mode 1, the kernels of
  // the levels above it from the same sequence segmented level by level. The kernel original length
  // of the last level initialised, a kernel reset's result, or -1.
  int initializeKernelSequenceWithOriginalSequence(int* original, int length, int mode);

  // ---- expansion ----
  // The index vector (all integers of the phrase) that symbolID of the current submatrix stands for
  // in the submatrix one level down; *length its length in integers. Null (length 0) for an illegal
  // level-down ID or a symbol without a valid downlink.
  int* createPreviousLevelElementsFromOriginalSymbol(int symbolID, int* length);
  // The same phrase as one objex block: numberOfObjexs item pointers followed by the items' values
  // (coordinate dimension of the level-down submatrix each); the caller frees the block with one
  // s_Free.
  int** createPreviousLevelObjexsFromOriginalSymbol(int symbolID, int* numberOfObjexs);
  using ZetMatrixMedium::dbPrintSuccessorObjex;
  // Prints a generated item at debug level 0; at the symbol level the phrase its symbol stands for
  // (with printSymbolID 1 preceded by "(ID:) "). Returns 0.
  int dbPrintSuccessorObjex(int* objex, int printSymbolID);

#include "zetmatrix/symbols/text_corpus_full_methods.inc"

 protected:
  ZetMatrixBaseInfo* newMatrixInfo() const override;
  void beforeFieldMemberMoves(int position, int offset) override;
  // The profiles give the current submatrix's record their keep-symbols flag.
  void setProfileKeepSymbols(int keep) override { setKeepSymbolsWhenRemoveOverdeterminedElements(keep); }
  // Gives a phrase that is exactly one word its symbol while text is learned.
  void afterPhraseWrite(const int* processed, int itemCount, int start, int items, int position) override;

 private:
  // Gives the element at position a symbol as symbolFlag asks (the symbol step of the write).
  void assignSymbol(int position, int symbolFlag);
  // The submatrix (root position) that the element at position hangs from; -1 when the parent
  // chain is broken.
  int submatrixOf(int position) const;

  // Word markers of the training run in progress (bit 0 first, bit 1 last item of a word) and, per
  // item, the position of the next marked item after it; filled at the run's first phrase write.
  // Empty when the run attaches no symbols.
  std::vector<int> _learningMarkers;
  std::vector<int> _nextMarkedItem;
  const int* _givenMarkers = nullptr;  // the caller's markers during updateMatrixWithCombinedSequence
};

// Factories of the full level: header of matrix info type 2, a cleared full-level root element and
// an initialised ZetMatrixInfo per submatrix. The host owns the result (deleteMatrix); null after
// a message on failure.
ZET_EXPORT ZetMatrix* createAndInitMatrix();
ZET_EXPORT ZetMatrix* createAndInitMatrixWithDebugParameters(int debugOutputDevice, int debugLevel,
                                                             char* debugDirectory);
// Releases the matrix and everything it owns and switches the debug output off; null ignored.
ZET_EXPORT void deleteMatrix(ZetMatrix* matrix);
