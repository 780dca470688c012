// File form of the full-level information record: the medium record followed by five int32
// (matrixIDLevelDown, matrixIDLevelUp, numberOfSymbols, lastCreatedSymbolID,
// keepSymbolsWhenRemovingOverdeterminedElements); the leading length word counts them too.
#include "storage/internal/record_io.h"
#include "zetmatrix/frame/debug.h"
#include "zetmatrix/symbols/ZetMatrixInfo.h"

// Returns -1 on any failure. The start offset is taken before the medium part is written and
// passed to finishRecord together with the result of the five-field write.
int ZetMatrixInfo::writeUpdateInfo(FILE* file, int withSequence) {
  if (file == nullptr) return -1;
  const long start = ftell(file);
  if (start < 0 || ZetMatrixMediumInfo::writeUpdateInfo(file, withSequence) != 1) return -1;
  // File order is down, up, symbols, last, keep; getGlobalMatrixInfoParameters uses a different
  // order.
  const int32_t fields[5] = {_matrixIDLevelDown, _matrixIDLevelUp, _numberOfSymbols, _lastCreatedSymbolID,
                             _keepSymbolsWhenRemovingOverdeterminedElements};
  return zet::finishRecord(file, start, _updateInfoSize, zet::writeInts(file, fields, 5), _matrixID);
}

int ZetMatrixInfo::readUpdateInfo(FILE* file, int withSequence) {
  if (ZetMatrixMediumInfo::readUpdateInfo(file, withSequence) != 1 || _updateInfoType < 0) return -1;
  // The defaults are set first, so a record of type below 2, which has no symbol fields, loads
  // successfully with the defaults.
  setSymbolDefaults();
  if (_updateInfoType < 2) return 1;
  int32_t fields[5];
  if (!zet::readInts(file, fields, 5)) return -1;
  // A link may be -1 (none) or non-negative, and the keep flag must be 0 or 1; the symbol counts
  // are not checked. Nothing is stored unless all checks pass.
  if (fields[0] < -1 || fields[1] < -1 || (fields[4] != 0 && fields[4] != 1)) {
    dbPrintf(0, "readUpdateInfo: illegal level links (%d, %d) or keep-symbols value %d in record of matrixID %d\n",
             fields[0], fields[1], fields[4], _matrixID);
    return -1;
  }
  _matrixIDLevelDown = fields[0];
  _matrixIDLevelUp = fields[1];
  _numberOfSymbols = fields[2];
  _lastCreatedSymbolID = fields[3];
  _keepSymbolsWhenRemovingOverdeterminedElements = fields[4];
  return 1;
}
