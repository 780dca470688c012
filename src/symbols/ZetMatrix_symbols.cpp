// Symbols of the full level: the symbol step of the write, symbol entries and their downlinks, and
// the downlink maintenance when fields of the element block move.
#include <cstdio>
#include <cstring>
#include <string>

#include "storage/internal/tree_walk.h"
#include "storage/internal/wide_index.h"
#include "zetmatrix/frame/debug.h"
#include "zetmatrix/frame/progress.h"
#include "zetmatrix/symbols/ZetMatrix.h"

using zet::WideIndexVector;

// ---- the write ----

int ZetMatrix::writeMatrixData(int* indexVector, int length, long long value, char isStart, char isLast,
                               int symbolFlag) {
  // writeMediumFrom reports the written element's block position, which assignSymbol needs; a
  // failed write returns 0 and assigns nothing.
  int position = -1;
  if (!writeMediumFrom(_currentMatrixID, 0, indexVector, length, value, isStart, isLast, &position)) return 0;
  assignSymbol(position, symbolFlag);
  return 1;
}

int ZetMatrix::writeMatrixData(int* indexVector, int length, long long value, char startsSequence,
                               char endsSequence) {
  // This overload and writeMatrixElement pass symbol flag 0, so they never create a symbol.
  return writeMatrixData(indexVector, length, value, startsSequence, endsSequence, 0);
}

int ZetMatrix::writeMatrixElement(int* indexVector, int length, long long value) {
  return writeMatrixData(indexVector, length, value, 0, 0, 0);
}

namespace {
// A 32- or 64-bit write is a plain write of the expanded vector (no sequence marks, no symbol flag).
template <class T>
int writeWide(ZetMatrix* m, T* values, int count, long long value, const char* operation) {
  // T is int or long long; prepareWide expands the values into an index vector, and any status
  // other than kReady makes the write return 0.
  WideIndexVector v;
  if (zet::prepareWide(m->getMatrixInfo(), values, count, operation, &v) != zet::WideStatus::kReady) return 0;
  return m->writeMatrixData(v.data(), v.length(), value, 0, 0, 0);
}
}  // namespace

int ZetMatrix::writeMatrixElement32(int* values, int count, long long value) {
  return writeWide(this, values, count, value, "writeMatrixElement32");
}

int ZetMatrix::writeMatrixElement64(long long* values, int count, long long value) {
  return writeWide(this, values, count, value, "writeMatrixElement64");
}

// Flag 0 does nothing. A positive flag on an element without a symbol takes the next number from
// the symbol counter and counts one more symbol; an element that already has one keeps it, so
// writing a phrase twice gives no second ID. Otherwise it only reports when the element's symbol
// is not positive.
void ZetMatrix::assignSymbol(int position, int symbolFlag) {
  if (symbolFlag == 0) return;
  ZetMatrixElement* e = getFullElement(position);
  ZetMatrixInfo* info = getMatrixFullInfo();
  if (e == nullptr || info == nullptr) return;
  if (symbolFlag > 0 && e->_symbolID == 0) {
    info->incrementNewSymbol();
    e->_symbolID = info->getNewSymbol();
    info->incrementNumberOfSymbols();
    return;
  }
  if (e->_symbolID <= 0) dbPrintf(0, "negtive symbolID unexpected\n");
}

// Advances the same counter as assignSymbol but does not count a symbol; returns 0 without info.
int ZetMatrix::getNewSymbolID() {
  ZetMatrixInfo* info = getMatrixFullInfo();
  if (info == nullptr) return 0;
  info->incrementNewSymbol();
  return info->getNewSymbol();
}

// ---- symbol entries ----

int ZetMatrix::getSymbolEntryPosition(int matrixID, int symbolID) const {
  // Positions below the number of submatrices are the roots, so matrixID is itself its root's
  // position and must lie within the block.
  const int blockSize = getMatrixBlockSize();
  if (_matrixData == nullptr || matrixID < 0 || matrixID >= getMaxNumberOfMatrices() || matrixID >= blockSize)
    return -1;
  // The root's child with index symbolID, which must also carry that index.
  const long long position = zet::tree::childAt(_matrixData, blockSize, matrixID, symbolID);
  if (position < 0 || _matrixData[position]->_indexInDimension != symbolID) return -1;
  return static_cast<int>(position);
}

int ZetMatrix::getSymbolDownLinkHandleFromSymbol(int symbolID) {
  const int position = getSymbolEntryPosition(_currentMatrixID, symbolID);
  // -1 when the current submatrix has no entry for symbolID.
  return position < 0 ? -1 : getFullElement(position)->_symbolDownLinkHandle;
}

int ZetMatrix::updateSymbolDownLinkHandlesForSymbols(int* symbols, int* handles, int count) {
  // A count of 0 with null arrays is accepted and returns 1.
  if (count < 0 || (count > 0 && (symbols == nullptr || handles == nullptr))) {
    dbPrintf(0, "insertSymbolHandlesForSymbols(): error: illegal arguments (count %d)\n", count);
    return 0;
  }
  static const char kCaption[] = "updateSymbolDownLinkHandlesForSymbols";
  zetSetProgressText("%s", kCaption);
  for (int i = 0; i < count; ++i) {
    matrixProgressDisplay(i, count);
    // A negative handle is reported but still stored.
    if (handles[i] < 0)
      dbPrintf(0, "warning: insertSymbolHandlesForSymbols(): symbol %d has illegal handle %d\n", symbols[i], handles[i]);
    const int position = getSymbolEntryPosition(_currentMatrixID, symbols[i]);
    // A symbol without an entry is skipped; the result is 1 even when some were skipped.
    if (position < 0) {
      dbPrintf(0, "insertSymbolHandlesForSymbols(): error: element not found for symbol %d with handle %d\n",
               symbols[i], handles[i]);
      continue;
    }
    getFullElement(position)->_symbolDownLinkHandle = handles[i];
  }
  matrixProgressDisplay(count, count);
  return 1;
}

// ---- downlinks follow moved phrase ends ----

int ZetMatrix::submatrixOf(int position) const {
  // Follows the links to the previous dimension up to the element whose link is 0, the root, whose
  // position is the submatrix ID when below the number of submatrices. Example: 5000 with link
  // -4000 reaches 1000, link -998 reaches 2 with link 0, giving submatrix 2 if there are more than
  // 2 submatrices.
  const int blockSize = getMatrixBlockSize();
  const int roots = getMaxNumberOfMatrices();
  long long p = position;
  // A sound tree is at most kZetMaxDim deep; the bound keeps a damaged chain from looping.
  for (int depth = 0; depth <= kZetMaxDim + 1; ++depth) {
    if (p < 0 || p >= blockSize || _matrixData[p] == nullptr) return -1;
    const int up = _matrixData[p]->_offsetToElementInPrevDimension;
    if (up == 0) return p < roots ? static_cast<int>(p) : -1;
    p += up;
  }
  return -1;
}

void ZetMatrix::beforeFieldMemberMoves(int position, int offset) {
  // Only elements with a symbol above the reserved ones can be the target of a downlink.
  const ZetMatrixElement* e = getFullElement(position);
  if (e == nullptr || e->_symbolID <= kZetHighestReservedSymbol) return;
  // The moved field need not belong to the current submatrix (a write moves the smaller of two
  // competing fields, which may be another submatrix's); the links of its own submatrix count.
  const int owner = submatrixOf(position);
  const ZetMatrixInfo* info = getMatrixFullInfo(owner);
  if (info == nullptr) return;
  const int up = info->getCurrentMatrixIDLevelUp();
  if (up < 0 || up >= getMaxNumberOfMatrices() || up == owner) return;
  // The symbol's entry in the level-up submatrix holds this element's position as its downlink
  // handle; adding the move's offset keeps it pointing at the same element.
  const int entry = getSymbolEntryPosition(up, e->_symbolID);
  if (entry >= 0) getFullElement(entry)->addOffsetToSymbolDownLinkHandle(offset);
}

// ---- clearing and printing ----

int ZetMatrix::clearMatrixElement(int handle, int updateCounters) {
  // Root positions, below the number of submatrices, and positions outside the block are refused.
  if (_matrixData == nullptr || handle < getMaxNumberOfMatrices() || handle >= getMatrixBlockSize()) {
    dbPrintf(0, "clearMatrixElement: illegal handle %d\n", handle);
    return 0;
  }
  const ZetMatrixElement* e = getFullElement(handle);
  ZetMatrixInfo* info = getMatrixFullInfo();
  if (e == nullptr || info == nullptr) return 0;
  // With updateCounters 1 the start-element and symbol counters drop too; the element counter
  // drops in every case.
  if (updateCounters == 1) {
    if (e->_writeCountWithoutPredecessor > 0) info->decrementNumberOfStartElements();
    if (e->_symbolID > 0) info->decrementNumberOfSymbols();
  }
  info->decrementNumberOfMatrixElements();
  // The counters read the element's fields, so they are adjusted before releaseElementAt.
  releaseElementAt(handle);
  return 1;
}

void ZetMatrix::printIndexVector(int* indexVector, int length, int minimumDebugLevel) {
  // A null vector is accepted only with length 0, which prints just the label and the read result.
  if (length < 0 || (length > 0 && indexVector == nullptr)) {
    dbPrintf(0, "printIndexVector: illegal index vector (length %d)\n", length);
    return;
  }
  std::string line = "indexVector:";
  char number[24];
  for (int i = 0; i < length; ++i) {
    std::snprintf(number, sizeof number, " %d", indexVector[i]);
    line += number;
  }
  int existence = 0, writeCount = 0, withSuccessor = 0, withoutPredecessor = 0;
  const long long value =
      readMatrixData(indexVector, length, &existence, &writeCount, &withSuccessor, &withoutPredecessor);
  dbPrintf(minimumDebugLevel, "%s: exists %d, value %lld, writeCount %d, withSuccessor %d, withoutPredecessor %d",
           line.c_str(), existence, value, writeCount, withSuccessor, withoutPredecessor);
  // A handle is looked up only for an existing element; for a symbol the printed handle is its
  // downlink handle, not the element's own position.
  const int handle = existence > 0 ? getMatrixHandleFromElementVector(indexVector, length) : -1;
  if (const ZetMatrixElement* e = handle >= 0 ? getFullElement(handle) : nullptr; e != nullptr && e->_symbolID > 0)
    dbPrintf(minimumDebugLevel, " (SYMBOL %d, handle %d) ", e->_symbolID, e->_symbolDownLinkHandle);
  dbPrintf(minimumDebugLevel, "\n");
}
