// The basic element: one occupied position of the element block.
//
// All offsets are relative numbers of block positions; 0 means "none". Elements of the medium and
// full levels begin with these same fields, so the storage engine reaches every level's element
// through a ZetMatrixBaseElement pointer and copies whole records by the level's element size.
//
// Records are packed to 4-byte alignment: the 64-bit value sits at offset 4 and the record takes
// 32 bytes instead of the 40 that natural alignment would give. x86-64 loads the misaligned value
// at no cost, and the block holds millions of elements.
#pragma once

#include <cstdint>
#include <cstdio>

#include "zetmatrix/export.h"

#pragma pack(push, 4)
class ZET_EXPORT ZetMatrixBaseElement {
 public:
  int32_t _writeCount;
  int64_t _value;
  int32_t _indexInDimension;
  int32_t _offsetToNextElementInDimension;
  int32_t _offsetToPreviousElementInDimension;
  int32_t _offsetToElementInNextDimension;
  int32_t _offsetToElementInPrevDimension;

  void clearMatrixData() {
    _writeCount = 0;
    _value = 0;
    _indexInDimension = 0;
    _offsetToNextElementInDimension = 0;
    _offsetToPreviousElementInDimension = 0;
    _offsetToElementInNextDimension = 0;
    _offsetToElementInPrevDimension = 0;
  }

  // Stores the fields of a basic element record as read from a file: the write count, the value
  // and the five links in record order (index, next, previous, next dimension, previous dimension).
  void setRecordFields(int32_t writeCount, int64_t value, const int32_t links[5]) {
    _writeCount = writeCount;
    _value = value;
    _indexInDimension = links[0];
    _offsetToNextElementInDimension = links[1];
    _offsetToPreviousElementInDimension = links[2];
    _offsetToElementInNextDimension = links[3];
    _offsetToElementInPrevDimension = links[4];
  }

  int getWriteCount() const { return _writeCount; }
  void setWriteCount(int count) { _writeCount = count; }
  void incrementWriteCount() { ++_writeCount; }
  void decrementWriteCount() { --_writeCount; }
  long long getValue() const { return _value; }
  void setValue(long long value) { _value = value; }
  int getIndexInDimension() const { return _indexInDimension; }
  void setIndexInDimension(int index) { _indexInDimension = index; }
  int getOffsetToNextElementInDimension() const { return _offsetToNextElementInDimension; }
  void setOffsetToNextElementInDimension(int offset) { _offsetToNextElementInDimension = offset; }
  int getOffsetToPreviousElementInDimension() const { return _offsetToPreviousElementInDimension; }
  void setOffsetToPreviousElementInDimension(int offset) { _offsetToPreviousElementInDimension = offset; }
  int getOffsetToElementInNextDimension() const { return _offsetToElementInNextDimension; }
  void setOffsetToElementInNextDimension(int offset) { _offsetToElementInNextDimension = offset; }
  void addOffsetToElementInNextDimension(int offset) { _offsetToElementInNextDimension += offset; }
  int getOffsetToElementInPrevDimension() const { return _offsetToElementInPrevDimension; }
  void setOffsetToElementInPrevDimension(int offset) { _offsetToElementInPrevDimension = offset; }
  void addOffsetToElementInPrevDimension(int offset) { _offsetToElementInPrevDimension += offset; }
};
#pragma pack(pop)

static_assert(sizeof(ZetMatrixBaseElement) == 32, "the basic element record is 32 bytes");
