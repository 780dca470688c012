// Life cycle, setters, printout and snapshot of the full-level information record.
#include "zetmatrix/symbols/ZetMatrixInfo.h"

#include <cstring>

#include "zetmatrix/frame/debug.h"

// Defaults: no level links (-1), no symbols, and keep-symbols set to 1.
ZetMatrixInfo::ZetMatrixInfo() { setSymbolDefaults(); }

ZetMatrixInfo::~ZetMatrixInfo() = default;

void ZetMatrixInfo::setSymbolDefaults() {
  _matrixIDLevelDown = -1;
  _matrixIDLevelUp = -1;
  _numberOfSymbols = 0;
  _lastCreatedSymbolID = kZetFirstSymbolCounter;
  _keepSymbolsWhenRemovingOverdeterminedElements = 1;
}

// An initialised record is de-initialised before it is set up again, so its counters are lost; the
// level-0 warning appears only when it held elements or writes.
int ZetMatrixInfo::initMatrixInfo(int matrixID) {
  if (isInitialized()) {
    dbPrintf(1, "initMatrixInfo: warning: matrixInfo already initialized, reinitializing...\n");
    if (_numberOfMatrixElements > 0 || _numberOfWriteElements > 0)
      dbPrintf(0, "initMatrixInfo: warning: reinitializing will erase all information in this matrix...\n");
    deInitMatrixInfo();
  }
  // If the base initialisation fails, the call returns 0 and the symbol fields are left as they
  // were. Type 2 marks the record as carrying the five symbol fields, which readUpdateInfo reads
  // only for type 2 or higher.
  if (ZetMatrixMediumInfo::initMatrixInfo(matrixID) != 1) return 0;
  _updateInfoType = 2;
  setSymbolDefaults();
  return 1;
}

// Every symbol field becomes -1, including the counts and the keep flag, which is different from
// the defaults (0 symbols, keep 1).
void ZetMatrixInfo::deInitMatrixInfo() {
  _matrixIDLevelDown = _matrixIDLevelUp = -1;
  _numberOfSymbols = _lastCreatedSymbolID = -1;
  _keepSymbolsWhenRemovingOverdeterminedElements = -1;
  ZetMatrixMediumInfo::deInitMatrixInfo();  // prints "deInitMatrixInfo() for ID %d\n" at level 8
}

// Only negative IDs are rejected; there is no upper bound here, so getActualAILevelIndex and
// validDownLink check the range when they follow the link.
int ZetMatrixInfo::setCurrentMatrixIDLevelDown(int matrixID) {
  if (matrixID < 0) {
    dbPrintf(0, "setCurrentMatrixIDLevelDown: Illegal value: %d\n", matrixID);
    return 0;
  }
  _matrixIDLevelDown = matrixID;
  return 1;
}

int ZetMatrixInfo::setCurrentMatrixIDLevelUp(int matrixID) {
  if (matrixID < 0) {
    dbPrintf(0, "setCurrentMatrixIDLevelUp: Illegal value: %d\n", matrixID);
    return 0;
  }
  _matrixIDLevelUp = matrixID;
  return 1;
}

// Only 0 or 1 is accepted, the same range readUpdateInfo enforces when loading.
int ZetMatrixInfo::setKeepSymbolsWhenRemoveOverdeterminedElements(int value) {
  if (value != 0 && value != 1) {
    dbPrintf(0, "error: setKeepSymbolsWhenRemoveOverdeterminedElements: illegal value; %d\n", value);
    return 0;
  }
  _keepSymbolsWhenRemovingOverdeterminedElements = value;
  return 1;
}

void ZetMatrixInfo::printMatrixInfo() {
  ZetMatrixMediumInfo::printMatrixInfo();
  dbPrintf(1, "matrixIDLevelDown: %d: \n", _matrixIDLevelDown);
  dbPrintf(1, "matrixIDLevelUp: %d: \n", _matrixIDLevelUp);
  dbPrintf(1, "numberOfSymbolsInMatrix: %d\n", _numberOfSymbols);
  dbPrintf(1, "last created symbolID in Matrix: %d\n", _lastCreatedSymbolID);
  dbPrintf(1, "keepSymbolsWhenRemovingOverdeterminedElements: %d\n", _keepSymbolsWhenRemovingOverdeterminedElements);
  dbPrintf(1, "\n");
}

// The medium snapshot is extended in place, and a null result is passed through. Here the field
// order is keep, down, up, symbols, last, which differs from the file order in writeUpdateInfo.
void* ZetMatrixInfo::getGlobalMatrixInfoParameters() {
  auto* record = static_cast<unsigned char*>(ZetMatrixMediumInfo::getGlobalMatrixInfoParameters());
  if (record == nullptr) return nullptr;
  const int32_t fields[5] = {_keepSymbolsWhenRemovingOverdeterminedElements, _matrixIDLevelDown, _matrixIDLevelUp,
                             _numberOfSymbols, _lastCreatedSymbolID};
  // 16 bytes is four int32 steps from the first offset to the last, so the five fields sit back to
  // back and fit one memcpy.
  static_assert(kZetSnapshotLastSymbol - kZetSnapshotKeepSymbols == 16, "the five fields are consecutive");
  std::memcpy(record + kZetSnapshotKeepSymbols, fields, sizeof fields);
  return record;
}
