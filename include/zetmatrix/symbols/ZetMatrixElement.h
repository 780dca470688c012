// The full-level element: a medium element followed by the symbol fields.
//
// symbolID 0 means the element ends no symbol phrase; a positive ID names the symbol that the
// phrase ending here stands for. symbolDownLinkHandle is set on symbol entries only (the element of
// the one-item vector (s) in a symbol-level submatrix): the absolute block position of the element
// one level down that ends the phrase of symbol s (0: none). Packed like the lower levels (4-byte
// alignment), so the record is 48 bytes and is exactly the file record of a full-level element.
#pragma once

#include <cstdint>
#include <cstdio>

#include "zetmatrix/export.h"
#include "zetmatrix/model/ZetMatrixMediumElement.h"

#pragma pack(push, 4)
class ZET_EXPORT ZetMatrixElement : public ZetMatrixMediumElement {
 public:
  int32_t _symbolID;
  int32_t _symbolDownLinkHandle;

  void clearMatrixData() {
    ZetMatrixMediumElement::clearMatrixData();
    _symbolID = 0;
    _symbolDownLinkHandle = 0;
  }

  int getSymbolID() const { return _symbolID; }
  void setSymbolID(int symbolID) { _symbolID = symbolID; }
  int getSymbolDownLinkHandle() const { return _symbolDownLinkHandle; }
  void setSymbolDownLinkHandle(int handle) { _symbolDownLinkHandle = handle; }
  void addOffsetToSymbolDownLinkHandle(int offset) { _symbolDownLinkHandle += offset; }

  // Writes the 48-byte file record (nothing for a negative writeCount). 1 written or skipped, 0 on
  // a write error.
  int writeMatrixElementToDisk(FILE* file) const;
};
#pragma pack(pop)

static_assert(sizeof(ZetMatrixElement) == 48, "the full element record is 48 bytes");

class ZetMatrixBase;

// Reads one element record of level recordLevel (0 basic 32 bytes, 1 medium 40, 2 or more full 48)
// into position `position` of a full-level matrix's block; fields the record lacks are 0. An
// occupied position is reported ("readMatrixElement on position %d is already occupied!\n") and
// overwritten. Returns 1 for an element, the (negative) first value for a run of empty positions
// (nothing stored), 0 when the file ends, the position is outside the block or the matrix is not of
// the full level.
ZET_EXPORT int readMatrixElementFromDisk(ZetMatrixBase* matrix, int position, FILE* file, int recordLevel);
