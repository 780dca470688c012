// ZetMatrixInfo: the information record of one submatrix at the full level.
//
// Adds to the medium record the level chain (the submatrix one level down and one level up, -1:
// none), the symbol counters (elements of this submatrix that carry a symbol, and the last symbol ID
// handed out here) and the pruning rule keepSymbolsWhenRemovingOverdeterminedElements.
//
// Values of the five fields:
//                        fresh   read from a type 0/1 record   after deInitMatrixInfo
//   matrixIDLevelDown     -1      -1                            -1
//   matrixIDLevelUp       -1      -1                            -1
//   numberOfSymbols        0       0                            -1
//   lastCreatedSymbolID  256     256                            -1
//   keepSymbols...         1       1                            -1
// Symbol IDs handed out are 257, 258, ... (the counter is incremented before use); IDs up to 255
// are reserved (10 is the line-feed symbol of text hierarchies) and are not followed upward when
// fields move, so a record raised from a lower-level file starts its counter at 256 as well.
// Not thread-safe.
#pragma once

#include <cstdint>
#include <cstdio>

#include "zetmatrix/export.h"
#include "zetmatrix/model/ZetMatrixMediumInfo.h"

inline constexpr int kZetFirstSymbolCounter = 256;   // the counter of a fresh record
inline constexpr int kZetHighestReservedSymbol = 255;

// Byte offsets of the full-level fields in the 688-byte snapshot of getGlobalMatrixInfoParameters
// (in a stretch the lower levels leave free).
inline constexpr int kZetSnapshotKeepSymbols = 556;
inline constexpr int kZetSnapshotLevelDown = 560;
inline constexpr int kZetSnapshotLevelUp = 564;
inline constexpr int kZetSnapshotNumberOfSymbols = 568;
inline constexpr int kZetSnapshotLastSymbol = 572;

class ZET_EXPORT ZetMatrixInfo : public ZetMatrixMediumInfo {
 public:
  ZetMatrixInfo();
  ~ZetMatrixInfo() override;

  // Re-initialising an initialised record warns (level 1; level 0 when the submatrix holds
  // elements) and deinitialises it first. Sets update-info type 2 and the fresh values. 1 / 0.
  int initMatrixInfo(int matrixID) override;
  void deInitMatrixInfo() override;
  // File form: the medium record followed by the five fields (int32, in the order of the table
  // above); the record's leading length word includes them. 1 success, -1 failure. A type 0/1
  // record reads back with the values of the second column; a type 2 record with illegal values
  // (links below -1, keep-symbols other than 0/1) is refused.
  int writeUpdateInfo(FILE* file, int withSequence) override;
  int readUpdateInfo(FILE* file, int withSequence) override;
  void printMatrixInfo() override;
  // The medium snapshot plus the five fields at the kZetSnapshot... offsets.
  void* getGlobalMatrixInfoParameters() override;

  int getCurrentMatrixIDLevelDown() const { return _matrixIDLevelDown; }
  int getCurrentMatrixIDLevelUp() const { return _matrixIDLevelUp; }
  // A negative ID is refused with a message (a link can be replaced, never cleared). 1 / 0.
  int setCurrentMatrixIDLevelDown(int matrixID);
  int setCurrentMatrixIDLevelUp(int matrixID);

  int getNumberOfSymbols() const { return _numberOfSymbols; }
  void setNumberOfSymbols(int n) { _numberOfSymbols = n; }
  void incrementNumberOfSymbols() { ++_numberOfSymbols; }
  void decrementNumberOfSymbols() { --_numberOfSymbols; }
  // The last symbol ID handed out in this submatrix.
  int getNewSymbol() const { return _lastCreatedSymbolID; }
  void incrementNewSymbol() { ++_lastCreatedSymbolID; }

  int getKeepSymbolsWhenRemoveOverdeterminedElements() const { return _keepSymbolsWhenRemovingOverdeterminedElements; }
  // 0 or 1; other values are refused with a message. 1 / 0.
  int setKeepSymbolsWhenRemoveOverdeterminedElements(int value);

 protected:
  void setSymbolDefaults();

  int32_t _matrixIDLevelDown;
  int32_t _matrixIDLevelUp;
  int32_t _numberOfSymbols;
  int32_t _lastCreatedSymbolID;
  int32_t _keepSymbolsWhenRemovingOverdeterminedElements;
};
