// File form of the basic information record (all fields little-endian int32):
//   0 updateInfoSize, 4 magicNumber, 8 updateInfoType, 12 timeStamp, 16 softwareVersion,
//   20 matrixID, 24 matrixType, 28 allowLargeIndices, 32 coordinateDimension C, 36 isFinalized,
//   40 memIsReadOnly, 44 C sizes, then 12 ints from maximalMatrixIndex to
//   internalLengthOfTemporaryMemory, the minimal-indices flag with D entries, the maximal-indices
//   flag with D entries (D = currentDimension). A fresh record takes 104 bytes.
#include <cstdlib>
#include <cstring>

#include "storage/internal/int_array.h"
#include "storage/internal/record_io.h"
#include "zetmatrix/frame/debug.h"
#include "zetmatrix/storage/ZetMatrixBaseInfo.h"

using zet::readInt;
using zet::readInts;
using zet::writeInt;
using zet::writeInts;

namespace {
// Limits that keep a hostile record from asking for absurd allocations. A record is at most
// 100000 bytes, so no honest record carries more than that many values of any kind.
constexpr int kMaxCoordinateDimension = 64;
// A stored index takes 4 bytes, so a record of kZetMaxUpdateInfoSize bytes cannot carry more than
// a quarter that many dimension entries.
constexpr int kMaxStoredDimension = kZetMaxUpdateInfoSize / 4;
// 1 << 20 = 1048576 ints for the scratch buffer.
constexpr int kMaxTemporaryMemory = 1 << 20;
}  // namespace

// _updateInfoSize is zeroed before the head is built, so the record's first int is written as 0;
// the start position, that field and whether every write succeeded go to zet::finishRecord. A
// missing size array still writes C values of -4, keeping the layout. A fresh record with C = 1
// and D = 0 writes 11 + 1 + 12 + 1 + 1 = 26 ints, the 104 bytes of the header.
int ZetMatrixBaseInfo::writeUpdateInfo(FILE* file, int /*withSequence*/) {
  if (file == nullptr) return -1;
  const long start = ftell(file);
  _updateInfoSize = 0;
  _softwareVersion = kZetSoftwareVersion;
  const int32_t head[11] = {_updateInfoSize, _magicNumber, _updateInfoType, static_cast<int32_t>(_timeStamp),
                            _softwareVersion, _matrixID, _matrixType, _allowLargeIndices, _coordinateDimension,
                            _isFinalized, _memIsReadOnly};
  bool ok = writeInts(file, head, 11);
  for (int c = 0; ok && c < _coordinateDimension; ++c)
    ok = writeInt(file, _sizeOfCoordinateDimensions ? _sizeOfCoordinateDimensions[c] : -4);
  const int32_t middle[12] = {_maximalMatrixIndex, _maxDimOfMatrix, _memorySearchMethod, _currentDimension,
                              _internalCurrentDimension, _numberOfWriteEvents, _numberOfDeleteEvents,
                              _numberOfMatrixElements, _numberOfWriteElements, _numberOfWriteCounts,
                              _numberOfEndElements, _internalLengthOfTemporaryMemory};
  ok = ok && writeInts(file, middle, 12);
  const int dims = _currentDimension;
  // Flag 0 means no entries follow; the reader then leaves every entry at its marker.
  const int32_t minFlag = (dims > 0 && _minimalIndices != nullptr) ? 1 : 0;
  ok = ok && writeInt(file, minFlag);
  if (ok && minFlag) ok = writeInts(file, _minimalIndices, static_cast<size_t>(dims));
  const int32_t maxFlag = (dims > 0 && _maximalIndices != nullptr) ? 1 : 0;
  ok = ok && writeInt(file, maxFlag);
  if (ok && maxFlag) ok = writeInts(file, _maximalIndices, static_cast<size_t>(dims));
  return zet::finishRecord(file, start, _updateInfoSize, ok, _matrixID);
}

// Returns 1 on success and -1 on any failure; fields assigned before the failing read keep their
// new values. Every length is checked before it sizes an allocation.
int ZetMatrixBaseInfo::readUpdateInfo(FILE* file, int /*withSequence*/) {
  if (file == nullptr) return -1;
  // A record that was never initialised owns no arrays worth keeping.
  if (!isInitialized() || _updateInfoType < 0 || _updateInfoType > 2 || _matrixID < 0 ||
      _sizeOfCoordinateDimensions == nullptr)
    releaseArrays();

  int32_t v = 0;
  if (!readInt(file, v)) return -1;
  if (v > kZetMaxUpdateInfoSize) return -1;
  _updateInfoSize = v;
  if (!readInt(file, v) || v != kZetMagicNumber) return -1;
  _magicNumber = v;
  if (!readInt(file, v) || v < 0 || v > 100) return -1;
  _updateInfoType = v;
  int32_t stampAndVersion[2];
  if (!readInts(file, stampAndVersion, 2)) return -1;
  _timeStamp = static_cast<uint32_t>(stampAndVersion[0]);
  _softwareVersion = stampAndVersion[1];
  int32_t identity[4];
  if (!readInts(file, identity, 4)) return -1;
  // Checked before resetCoordinateSizes uses it as an allocation count.
  if (identity[3] < 0 || identity[3] > kMaxCoordinateDimension) {
    dbPrintf(0, "readUpdateInfo: illegal coordinate dimension %d\n", identity[3]);
    return -1;
  }
  _matrixID = identity[0];
  _matrixType = identity[1];
  _allowLargeIndices = identity[2];
  _coordinateDimension = identity[3];
  if (!resetCoordinateSizes(_coordinateDimension)) return -1;
  int32_t flags[2];
  if (!readInts(file, flags, 2)) return -1;
  _isFinalized = flags[0];
  _memIsReadOnly = flags[1];
  if (!readInts(file, _sizeOfCoordinateDimensions, static_cast<size_t>(_coordinateDimension))) return -1;
  // The twelve middle ints are read as eleven plus the temporary length; the second int of
  // tempLengthAndFlag is the minimal-indices flag that follows them in the layout.
  int32_t middle[11];
  if (!readInts(file, middle, 11)) return -1;
  int32_t tempLengthAndFlag[2];
  if (!readInts(file, tempLengthAndFlag, 2)) return -1;

  const int dims = middle[3];
  const int capacity = middle[4];
  // The untouched-entry markers are maximalMatrixIndex + 1 and its negation: both must fit.
  if (middle[0] < 0 || middle[0] == 2147483647) {
    dbPrintf(0, "readUpdateInfo: illegal maximal matrix index %d in record of matrixID %d\n", middle[0], _matrixID);
    return -1;
  }
  // A capacity of at least 1 and at least dims keeps the first dims entries of each array inside
  // the allocation that readIndexArray makes.
  if (dims < 0 || dims > kMaxStoredDimension || capacity < dims || capacity > kMaxStoredDimension ||
      capacity < 1 || tempLengthAndFlag[0] < 1 || tempLengthAndFlag[0] > kMaxTemporaryMemory) {
    dbPrintf(0, "readUpdateInfo: illegal dimensions in record of matrixID %d (%d, %d, %d)\n", _matrixID, dims,
             capacity, tempLengthAndFlag[0]);
    return -1;
  }
  _maximalMatrixIndex = middle[0];
  _maxDimOfMatrix = middle[1];
  _memorySearchMethod = middle[2];
  _currentDimension = dims;
  _internalCurrentDimension = capacity;
  _numberOfWriteEvents = middle[5];
  _numberOfDeleteEvents = middle[6];
  _numberOfMatrixElements = middle[7];
  _numberOfWriteElements = middle[8];
  _numberOfWriteCounts = middle[9];
  _numberOfEndElements = middle[10];
  _internalLengthOfTemporaryMemory = tempLengthAndFlag[0];

  const int32_t untouchedMin = _maximalMatrixIndex + 1;
  const int32_t untouchedMax = -(_maximalMatrixIndex + 1);
  // Sizes the array to capacity, sets every entry to the marker, then reads only the first dims
  // entries when the flag is exactly 1, matching the count the writer uses; any other flag leaves
  // every entry at its marker.
  auto readIndexArray = [&](int32_t flag, int32_t*& array, int32_t fill) -> bool {
    if (array != nullptr) dbPrintf(8, "realloc updateInfo...\n");
    int32_t* resized = zet::resizeIntArray(array, 0, capacity, fill);
    if (resized == nullptr) return false;
    array = resized;
    for (int d = 0; d < capacity; ++d) array[d] = fill;
    if (flag == 1 && dims > 0) {
      if (!readInts(file, array, static_cast<size_t>(dims))) return false;
      dbPrintf(8, "realloc updateInfo erledigt...\n");
    }
    return true;
  };
  if (!readIndexArray(tempLengthAndFlag[1], _minimalIndices, untouchedMin)) return -1;
  int32_t maxFlag = 0;
  // The maximal-indices flag sits after the minimal entries, so it can only be read once those are
  // consumed.
  if (!readInt(file, maxFlag)) return -1;
  if (!readIndexArray(maxFlag, _maximalIndices, untouchedMax)) return -1;

  int32_t* temp = zet::resizeIntArray(_temporaryMemory, 0, _internalLengthOfTemporaryMemory, 0);
  if (temp == nullptr) return -1;
  _temporaryMemory = temp;
  // _matrixPtr is not stored in the record; it is rebuilt as capacity + 1 zeros.
  int32_t* ptr = zet::resizeIntArray(_matrixPtr, 0, capacity + 1, 0);
  if (ptr == nullptr) return -1;
  _matrixPtr = ptr;
  for (int d = 0; d <= capacity; ++d) _matrixPtr[d] = 0;
  return 1;
}
