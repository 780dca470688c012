// The medium element: a basic element followed by the two counters of the sequence model.
//
// writeCountWithSuccessor counts the writes of a phrase ending here after which the training
// sequence went on; writeCountWithoutPredecessor counts the writes as the first item of a training
// sequence. Packed like the basic element (4-byte alignment), so the record is 40 bytes and its
// first 40 bytes are exactly the file record of a medium element.
#pragma once

#include <cstdint>
#include <cstdio>

#include "zetmatrix/export.h"
#include "zetmatrix/storage/ZetMatrixBaseElement.h"

#pragma pack(push, 4)
class ZET_EXPORT ZetMatrixMediumElement : public ZetMatrixBaseElement {
 public:
  int32_t _writeCountWithSuccessor;
  int32_t _writeCountWithoutPredecessor;

  void clearMatrixData() {
    ZetMatrixBaseElement::clearMatrixData();
    _writeCountWithSuccessor = 0;
    _writeCountWithoutPredecessor = 0;
  }

  int getWriteCountWithSuccessor() const { return _writeCountWithSuccessor; }
  void setWriteCountWithSuccessor(int count) { _writeCountWithSuccessor = count; }
  void incrementWriteCountWithSuccessor() { ++_writeCountWithSuccessor; }
  void decrementWriteCountWithSuccessor() { --_writeCountWithSuccessor; }
  void addWriteCountWithSuccessor(int n) { _writeCountWithSuccessor += n; }
  int getWriteCountWithoutPredecessor() const { return _writeCountWithoutPredecessor; }
  void setWriteCountWithoutPredecessor(int count) { _writeCountWithoutPredecessor = count; }
  void incrementWriteCountWithoutPredecessor() { ++_writeCountWithoutPredecessor; }
  void decrementWriteCountWithoutPredecessor() { --_writeCountWithoutPredecessor; }

  // Writes the file record (nothing for a negative writeCount). 1 written or skipped, 0 on a
  // write error.
  int writeMatrixElementToDisk(FILE* file) const;
};
#pragma pack(pop)

static_assert(sizeof(ZetMatrixMediumElement) == 40, "the medium element record is 40 bytes");

class ZetMatrixBase;

// Reads one element record into position `position` of the matrix's block (allocating a medium
// element from the matrix's pool). withMediumCounters 0 reads a basic record and sets both counters
// to 0. Returns the writeCount read: a negative value marks an empty slot (nothing is stored);
// INT32_MIN is returned at end of file or for a position outside the block.
ZET_EXPORT int readMatrixMediumElementFromDisk(ZetMatrixBase* matrix, int position, FILE* file,
                                               int withMediumCounters);
