// The symbol level: learning it from a basic-level sequence, and the kernel on every level.
#include <cstdlib>
#include <string>
#include <vector>

#include "symbols/hierarchy_internal.h"
#include "zetmatrix/frame/debug.h"

namespace {

// Frees the arrays of one updateMatrixFromBasicLevel call on every path.
struct OwnedInts {
  // Freed with free when the holder leaves scope, so both the symbol and the handle arrays are
  // released on every return of updateMatrixFromBasicLevel.
  int* values = nullptr;
  ~OwnedInts() { std::free(values); }
};

// The symbol submatrix of the current (basic) one: its level-up link, or a free submatrix when it
// has none. -1 after the message when there is none to be had.
int symbolSubmatrixFor(ZetMatrix* m) {
  // -1 means no link yet and takes the next free submatrix; any other value must be a valid
  // submatrix other than the current one, else the result is -1.
  const int up = m->getCurrentMatrixIDLevelUp();
  if (up == -1) {
    const int id = m->getNextFreeMatrixID();
    if (id < 0) {
      dbPrintf(0, "Cannot create next level matrix with id %d. Max. number of matrices exceeded\n",
               m->getMaxNumberOfMatrices());
      return -1;
    }
    dbPrintf(2, "updateMatrixFromBasicLevel: new symbol matrix prepared\n");
    return id;
  }
  if (up < 0 || up >= m->getMaxNumberOfMatrices() || up == m->getCurrentMatrixID()) {
    dbPrintf(0, "updateMatrixFromBasicLevel: warning symbolLevel found is illegal\n");
    return -1;
  }
  return up;
}

// The settings of the symbol submatrix (current): the global symbol parameters when they pass the
// symbol profile's check, else the profile itself.
void applySymbolSettings(ZetMatrix* m, const std::string& nameOfUpdateFile) {
  // keep must be 0 or 1 and the global check must return 1; otherwise the profile defaults apply
  // with keep 0 and the update-file name is handed to the default setter.
  const int keep = m->getGlobalSymbolKeepSymbolsWhenRemoveOverdeterminedElements();
  if (m->checkGlobalSymbolMatrixPropertiesForSymbols() != 1 || keep < 0 || keep > 1) {
    dbPrintf(0, "updateMatrixFromBasicLevel: checkGlobalMatrixPropertiesForSymbols() failed. Applying default values\n");
    m->setDefaultMatrixPropertiesForSymbols(const_cast<char*>(nameOfUpdateFile.c_str()));
    m->setKeepSymbolsWhenRemoveOverdeterminedElements(0);
    return;
  }
  m->applyGlobalSymbolMatrixProperties();
  m->setKeepSymbolsWhenRemoveOverdeterminedElements(keep);
  m->getMatrixFullInfo()->setNameOfUpdateFile(nameOfUpdateFile.c_str());
}

}  // namespace

// Learns the next level from a basic-level sequence: segment it into symbols of the current
// submatrix, choose and link a symbol submatrix, learn the symbol sequence there, then store for
// each symbol the handle of its phrase in the basic submatrix as downlink. Returns 0 when nothing
// is learned, the learning result when it is below 1 or the handle counts disagree, else the
// downlink update's result.
int ZetMatrix::updateMatrixFromBasicLevel(int* original, int length) {
  zet::CurrentMatrixGuard guard(this);
  const int basic = _currentMatrixID;
  const int aiLevel = getMatrixAILevel();
  // Only AI level 1 with existing info and a phrase matrix is processed; anything else returns 0.
  if (aiLevel != 1) {
    dbPrintf(0, "updateMatrixFromBasicLevel: matrixAILevel %d unexpected.\n", aiLevel);
    return 0;
  }
  ZetMatrixInfo* basicInfo = getMatrixFullInfo();
  if (basicInfo == nullptr) return 0;
  if (basicInfo->getIsPhraseMatrix() != 1) {
    dbPrintf(0, "updateMatrixFromBasicLevel: cannot process a non-phrase matrix\n");
    return 0;
  }
  int count = 0, unknown = 0, predefined = 0;
  OwnedInts symbols;
  symbols.values = getNextLevelSymbolsFromOriginalObjects(original, length, &count, &unknown, &predefined);
  dbPrintf(3, "updateMatrixFromBasicLevel: numberOfSymbols: %d, numberOfUnknownSymbols: %d, numberOfPredefinedSymbols: %d\n",
           count, unknown, predefined);
  if (unknown > 0)
    dbPrintf(0,
             "####warning: updateMatrixFromBasicLevel: getSymbols..(): numberOfUnknownSymbols = %d (maxSeqLentgh too "
             "small )###########\n",
             unknown);
  // Unknown words still leave known symbols to learn; only a missing or empty result stops here.
  if (symbols.values == nullptr || count <= 0) return 0;

  const int symbolID = symbolSubmatrixFor(this);
  if (symbolID < 0) return 0;
  // A submatrix ID beyond the current number of matrices raises that number to ID + 1: ID 3 with 2
  // matrices gives 4.
  if (symbolID >= getNumberOfMatrices()) {
    setNumberOfMatrices(symbolID + 1);
    dbPrintf(1, "updateMatrixFromBasicLevel: number of matrices increased to %d\n", symbolID + 1);
  }
  // Both links are set: the basic info points up to the symbol submatrix, and after the switch the
  // symbol submatrix points down to the basic one.
  basicInfo->setCurrentMatrixIDLevelUp(symbolID);
  // The name is copied before the switch while basicInfo still belongs to the basic submatrix, so
  // the symbol submatrix takes over its update-file name.
  const std::string name = basicInfo->getNameOfUpdateFile();
  setCurrentMatrixID(symbolID);
  if (getNumberOfWriteElements() > 0)
    dbPrintf(2, "updating next level symbol-matrix with id %d (is not empty)\n", symbolID);
  setCurrentMatrixIDLevelDown(basic);
  applySymbolSettings(this, name);

  // The symbol IDs are learned as an integer sequence in the symbol submatrix, which is current
  // here.
  const int learned = updateMatrixWithLongINTSequenceExt(symbols.values, count, 2, 1, 0, 0);
  if (learned < 1) return learned;

  // The handles are taken after the symbol sequence was learned: its writes may have moved fields
  // of the basic submatrix.
  setCurrentMatrixID(basic);
  int handleCount = 0, unknownHandles = 0, predefinedHandles = 0;
  OwnedInts handles;
  handles.values = getNextLevelSymbolHandlesFromOriginalObjects(original, length, &handleCount, &unknownHandles,
                                                                &predefinedHandles);
  // Switched back because updateSymbolDownLinkHandlesForSymbols finds the symbol entries in the
  // current submatrix.
  setCurrentMatrixID(symbolID);
  bool agree = true;
  // Symbol i is paired with handle i, so all three counts must match; a mismatch keeps what was
  // learned and skips the downlinks.
  if (handleCount != count) {
    dbPrintf(0, "updateMatrixFromBasicLevel: numberOfSymbolHandles(%d) != numberOfSymbols (%d)unexpected\n",
             handleCount, count);
    agree = false;
  }
  if (unknownHandles != unknown) {
    dbPrintf(0, "numberOfUnknownSymbolHandles(%d) != numberOfUnknownSymbols unexpected(%d)\n", unknownHandles,
             unknown);
    agree = false;
  }
  if (predefinedHandles != predefined) {
    dbPrintf(0, "numberOfPredefinedSymbolHandles(%d) != numberOfPredefinedSymbols unexpected(%d)\n",
             predefinedHandles, predefined);
    agree = false;
  }
  if (!agree || handles.values == nullptr) return learned;
  if (unknown > 0) dbPrintf(0, "warning:  getSymbolsFromLongANSISequence: numberOfUnknownSymbols = %d\n", unknown);
  return updateSymbolDownLinkHandlesForSymbols(symbols.values, handles.values, count);
}

// Sets the kernel sequence of the current submatrix and, in mode 1, of the levels above it, each
// level's sequence segmented into its symbols to form the next one's. Returns the kernel length of
// the last level initialized, a reset result when a level cannot be filled, or -1 on an invalid
// setup.
int ZetMatrix::initializeKernelSequenceWithOriginalSequence(int* original, int length, int mode) {
  const int aiLevel = getMatrixAILevel();
  if (aiLevel > 1) {
    dbPrintf(0, "initializeKernelSequenceWithOriginalSequence: error: version does not allow AI level > %d!\n", 1);
    return -1;
  }
  zet::CurrentMatrixGuard guard(this);
  const int start = _currentMatrixID;
  const int startLevel = getActualAILevelIndex();
  ZetMatrixInfo* info = getMatrixFullInfo();
  if (info == nullptr || startLevel < 0) return -1;
  // With mode 1 and the AI level below the current level index there is nothing to climb, so the
  // existing kernel length is returned unchanged.
  if (mode == 1 && aiLevel < startLevel) return info->getLengthOfKernelOriginalSequence();
  // Example: mode 1, AI level 1 and start level 0 initialize levels 0 and 1; any other mode
  // initializes only the start level.
  const int topLevel = mode == 1 ? aiLevel : startLevel;
  const int highest = getHighestOccupiedMatrixID();
  if (start > highest) {
    dbPrintf(0,
             "initializeKernelSequenceWithOriginalSequence: error: matrix does not contain symbol sub-matrix with id %d "
             "for level %d!\n",
             start, startLevel);
    return -1;
  }
  // A null or empty input resets the start submatrix's kernel.
  if (original == nullptr || length <= 0) return info->resetKernelSequence(start, mode);
  std::vector<int> sequence;
  try {
    // The input is copied so that later levels can replace the sequence with their symbol arrays
    // without touching the caller's array.
    sequence.assign(original, original + length);
  } catch (...) {
    return info->resetKernelSequence(start, mode);
  }
  for (int level = startLevel;; ++level) {
    ZetMatrixInfo* levelInfo = getMatrixFullInfo();
    // The medium-level initialization works on the current submatrix, which is switched to the
    // next level at the end of each pass.
    const int result = ZetMatrixMedium::initializeKernelSequenceWithOriginalSequence(
        sequence.data(), static_cast<int>(sequence.size()), mode);
    if (result < 0) return levelInfo->resetKernelSequence(_currentMatrixID, mode);
    const int up = levelInfo->getCurrentMatrixIDLevelUp();
    // The climb ends when there is no level-up link or the next level would pass topLevel,
    // returning this level's kernel length.
    if (up < 0 || level + 1 > topLevel) return levelInfo->getLengthOfKernelOriginalSequence();
    if (up > highest || up >= getMaxNumberOfMatrices()) {
      dbPrintf(0,
               "initializeKernelSequenceWithOriginalSequence: error: matrix does not contain symbol sub-matrix with id "
               "%d for level %d!\n",
               up, level + 1);
      return -1;
    }
    // The next level's sequence: this level's sequence segmented into its symbols.
    int count = 0, unknown = 0, predefined = 0;
    int* symbols = nullptr;
    const int type = levelInfo->getMatrixType();
    if (type != 1) {
      dbPrintf(3, "start getSymbolsFromOriginalObjects() for sequence with %d items...\n",
               static_cast<int>(sequence.size()));
      // The segmentation calls restore the current submatrix themselves, so it is still this
      // level's when they return.
      symbols = type == zet::kTextMatrixType
                    ? getSymbolsFromLongANSISequence(sequence.data(), static_cast<int>(sequence.size()), &count,
                                                     &unknown, &predefined)
                    : getSymbolsFromAnyLongSequence(sequence.data(), static_cast<int>(sequence.size()), &count);
      dbPrintf(3, "finshed getNextLevelSymbolsFromLongOriginalObjexts()\n");
    }
    if (unknown > 0) dbPrintf(0, "initializeKernelWithOriginalSequence: numberOfUnknown Symbols: %d\n", unknown);
    if (predefined > 0) dbPrintf(0, "initializeKernelWithOriginalSequence: numberOfPredefined Symbols: %d\n", predefined);
    setCurrentMatrixID(up);
    ZetMatrixInfo* upInfo = getMatrixFullInfo();
    // Nothing segmented resets the next level's kernel; free accepts null, so the type 1 case
    // needs no separate branch.
    if (symbols == nullptr || count <= 0) {
      std::free(symbols);
      return upInfo != nullptr ? upInfo->resetKernelSequence(up, mode) : -1;
    }
    try {
      // After the copy the symbol array is freed, and the next pass initializes the level-up
      // submatrix with this sequence.
      sequence.assign(symbols, symbols + count);
    } catch (...) {
      std::free(symbols);
      return upInfo->resetKernelSequence(up, mode);
    }
    std::free(symbols);
  }
}
