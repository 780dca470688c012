// The file record of a medium element: writeCount (4), value (8), the five link fields (5 x 4),
// then writeCountWithSuccessor and writeCountWithoutPredecessor (4 each) when the file's records
// are of medium level or higher. All little-endian.
#include <climits>

#include "storage/internal/record_io.h"
#include "zetmatrix/frame/debug.h"
#include "zetmatrix/model/ZetMatrixMediumElement.h"
#include "zetmatrix/storage/ZetMatrixBase.h"

// Returns 0 for a null file. An element with a negative write count writes nothing and reports 1.
// Otherwise it writes writeCount, value, the five links and both counters, and returns 1 only if
// every write succeeds; the chain stops at the first failure.
int ZetMatrixMediumElement::writeMatrixElementToDisk(FILE* file) const {
  if (file == nullptr) return 0;
  if (_writeCount < 0) return 1;
  const int32_t links[5] = {_indexInDimension, _offsetToNextElementInDimension, _offsetToPreviousElementInDimension,
                            _offsetToElementInNextDimension, _offsetToElementInPrevDimension};
  const int32_t counters[2] = {_writeCountWithSuccessor, _writeCountWithoutPredecessor};
  return zet::writeInt(file, _writeCount) && zet::writeLongLong(file, _value) && zet::writeInts(file, links, 5) &&
                 zet::writeInts(file, counters, 2)
             ? 1
             : 0;
}

// Returns INT_MIN for bad arguments, a read failure or an allocation failure. A negative stored
// write count is returned after reading only its 4 bytes. The two counters are read only when
// withMediumCounters is set and otherwise stay 0. An occupied slot is reported and then
// overwritten with the record.
int readMatrixMediumElementFromDisk(ZetMatrixBase* matrix, int position, FILE* file, int withMediumCounters) {
  if (matrix == nullptr || file == nullptr || position < 0 || position >= matrix->getMatrixBlockSize() ||
      matrix->getMatrixData() == nullptr || matrix->getElementSize() < sizeof(ZetMatrixMediumElement))
    return INT_MIN;
  int32_t writeCount = 0;
  if (!zet::readInt(file, writeCount)) return INT_MIN;
  if (writeCount < 0) return writeCount;
  int64_t value = 0;
  int32_t links[5];
  int32_t counters[2] = {0, 0};
  if (!zet::readLongLong(file, value) || !zet::readInts(file, links, 5)) return INT_MIN;
  if (withMediumCounters && !zet::readInts(file, counters, 2)) return INT_MIN;
  ZetMatrixBaseElement* slot = matrix->getMatrixData()[position];
  if (slot != nullptr) {
    dbPrintf(0, "readMatrixMediumElement on position %d is already occupied!\n", position);
  } else {
    slot = matrix->allocateElementAt(position, false);
    if (slot == nullptr) return INT_MIN;
  }
  auto* e = static_cast<ZetMatrixMediumElement*>(slot);
  e->setRecordFields(writeCount, value, links);
  e->_writeCountWithSuccessor = counters[0];
  e->_writeCountWithoutPredecessor = counters[1];
  return writeCount;
}
