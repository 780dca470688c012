// The file record of a full-level element: the medium record (writeCount, value, the five link
// fields, the two medium counters) followed by symbolID and symbolDownLinkHandle. Little-endian.
#include "storage/internal/record_io.h"
#include "zetmatrix/frame/debug.h"
#include "zetmatrix/storage/ZetMatrixBase.h"
#include "zetmatrix/symbols/ZetMatrixElement.h"

int ZetMatrixElement::writeMatrixElementToDisk(FILE* file) const {
  if (file == nullptr) return 0;
  if (_writeCount < 0) return 1;
  if (ZetMatrixMediumElement::writeMatrixElementToDisk(file) != 1) return 0;
  const int32_t symbol[2] = {_symbolID, _symbolDownLinkHandle};
  return zet::writeInts(file, symbol, 2) ? 1 : 0;
}

int readMatrixElementFromDisk(ZetMatrixBase* matrix, int position, FILE* file, int recordLevel) {
  if (matrix == nullptr || file == nullptr || matrix->getMatrixData() == nullptr ||
      matrix->getElementSize() != sizeof(ZetMatrixElement) || position < 0 ||
      position >= matrix->getMatrixBlockSize()) {
    dbPrintf(0, "readMatrixElementFromDisk: illegal matrix or position %d\n", position);
    return 0;
  }
  int32_t writeCount = 0;
  if (!zet::readInt(file, writeCount)) return 0;
  ZetMatrixBaseElement* slot = matrix->getMatrixData()[position];
  if (slot != nullptr) dbPrintf(0, "readMatrixElement on position %d is already occupied!\n", position);
  if (writeCount < 0) {
    if (slot != nullptr) matrix->releaseElementAt(position);
    return writeCount;
  }
  // The rest of the record is read before anything is stored, so a record cut short changes nothing.
  int64_t value = 0;
  int32_t links[5];
  int32_t extra[4] = {0, 0, 0, 0};  // the two medium counters, symbol ID, downlink
  const size_t extraCount = recordLevel <= 0 ? 0 : (recordLevel == 1 ? 2 : 4);
  if (!zet::readLongLong(file, value) || !zet::readInts(file, links, 5) || !zet::readInts(file, extra, extraCount))
    return 0;
  if (slot == nullptr) slot = matrix->allocateElementAt(position, false);
  if (slot == nullptr) return 0;
  auto* e = static_cast<ZetMatrixElement*>(slot);
  e->clearMatrixData();
  e->setRecordFields(writeCount, value, links);
  e->_writeCountWithSuccessor = extra[0];
  e->_writeCountWithoutPredecessor = extra[1];
  e->_symbolID = extra[2];
  e->_symbolDownLinkHandle = extra[3];
  return 1;
}
