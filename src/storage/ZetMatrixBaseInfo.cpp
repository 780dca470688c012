/*
 * Keeps the bookkeeping record of one index-tree matrix: identity and format settings, counters of
 * writes and deletes, per-dimension arrays of the smallest and largest index seen, a per-dimension
 * offset array and a scratch buffer. initMatrixInfo allocates the arrays and must run before the
 * setters and growth calls that index them. deInitMatrixInfo and the destructor release them, and
 * releaseArrays nulls every pointer, so release calls can follow each other in any order. Layout
 * setters refuse unless isEmpty() holds, checkMatrixDimension grows the arrays on demand, and
 * getGlobalMatrixInfoParameters copies the fields into an owned byte snapshot at fixed offsets.
 */
#include "zetmatrix/storage/ZetMatrixBaseInfo.h"

#include <cstdlib>
#include <cstring>
#include <ctime>

#include "storage/internal/int_array.h"
#include "zetmatrix/frame/debug.h"
#include "zetmatrix/frame/random.h"

using zet::newIntArray;
using zet::resizeIntArray;

// Every array starts null and every number at 0 except _matrixID at -1, so the destructor can run
// on a record that was never initialised: std::free of a null pointer does nothing.
ZetMatrixBaseInfo::ZetMatrixBaseInfo()
    : _updateInfoSize(0), _magicNumber(0), _updateInfoType(0), _timeStamp(0), _softwareVersion(0),
      _matrixID(-1), _matrixType(0), _allowLargeIndices(0), _coordinateDimension(0), _isFinalized(0),
      _memIsReadOnly(0), _sizeOfCoordinateDimensions(nullptr), _maximalMatrixIndex(0), _maxDimOfMatrix(0),
      _memorySearchMethod(0), _currentDimension(0), _internalCurrentDimension(0), _numberOfWriteEvents(0),
      _numberOfDeleteEvents(0), _numberOfMatrixElements(0), _numberOfWriteElements(0), _numberOfWriteCounts(0),
      _numberOfEndElements(0), _internalLengthOfTemporaryMemory(0), _minimalIndices(nullptr),
      _maximalIndices(nullptr), _matrixPtr(nullptr), _temporaryMemory(nullptr),
      _globalMatrixInfoParameters(nullptr) {}

// Frees both the arrays and the snapshot buffer; both helpers null what they free, so this is
// harmless after deInitMatrixInfo has already released everything.
ZetMatrixBaseInfo::~ZetMatrixBaseInfo() {
  releaseArrays();
  releaseMemoryGlobalMatrixInfoParameters();
}

// Nulling right after freeing is what lets initMatrixInfo, deInitMatrixInfo, readUpdateInfo and
// the destructor all call this without a double free. The snapshot buffer is not touched here.
void ZetMatrixBaseInfo::releaseArrays() {
  std::free(_sizeOfCoordinateDimensions);
  std::free(_minimalIndices);
  std::free(_maximalIndices);
  std::free(_matrixPtr);
  std::free(_temporaryMemory);
  _sizeOfCoordinateDimensions = _minimalIndices = _maximalIndices = _matrixPtr = _temporaryMemory = nullptr;
}

// Returns 1 on success and 0 when any allocation fails. Re-initialising first tears the record
// down, which also drops the snapshot buffer, and warns louder when elements are present. On
// failure every array is released again and _magicNumber becomes -1, so a failed record owns no
// memory.
int ZetMatrixBaseInfo::initMatrixInfo(int matrixID) {
  if (isInitialized()) {
    dbPrintf(1, "initMatrixInfo: warning: matrixInfo already initialized, reinitializing...\n");
    if (_numberOfMatrixElements > 0)
      dbPrintf(0, "initMatrixInfo: warning: reinitializing will erase all information in this matrix...\n");
    ZetMatrixBaseInfo::deInitMatrixInfo();
  }
  // Also covers a record that isInitialized() does not report as initialised but that still holds
  // arrays.
  releaseArrays();
  _updateInfoSize = 0;
  _magicNumber = kZetMagicNumber;
  _updateInfoType = 0;
  _timeStamp = static_cast<uint32_t>(std::time(nullptr));
  _softwareVersion = kZetSoftwareVersion;
  _matrixID = matrixID;
  _matrixType = 0;
  _allowLargeIndices = 0;
  _coordinateDimension = 1;
  _isFinalized = 0;
  _memIsReadOnly = 0;
  _maximalMatrixIndex = kZetDefaultMaximalMatrixIndex;
  _maxDimOfMatrix = kZetDefaultMaxDimOfMatrix;
  _memorySearchMethod = 1;
  _currentDimension = 0;
  _internalCurrentDimension = kZetDefaultInternalDimension;
  _numberOfWriteEvents = _numberOfDeleteEvents = _numberOfMatrixElements = 0;
  _numberOfWriteElements = _numberOfWriteCounts = _numberOfEndElements = 0;
  _internalLengthOfTemporaryMemory = kZetDefaultTemporaryMemory;
  _sizeOfCoordinateDimensions = newIntArray(1, -4);
  // The minimum entries get maximalMatrixIndex + 1 and the maximum entries its negation, so the
  // first updateMatrixIndexInfo on a dimension replaces both: with limit M and index 5, 5 < M + 1
  // and 5 > -(M + 1). Any entry with minimum above maximum is therefore untouched, the test
  // setMaximalMatrixIndex relies on.
  _minimalIndices = newIntArray(_internalCurrentDimension, _maximalMatrixIndex + 1);
  _maximalIndices = newIntArray(_internalCurrentDimension, -(_maximalMatrixIndex + 1));
  // One entry more than the dimension capacity, because callers index this array with a vector
  // length, which can equal the dimension count.
  _matrixPtr = newIntArray(_internalCurrentDimension + 1, 0);
  _temporaryMemory = newIntArray(_internalLengthOfTemporaryMemory, 0);
  // A single check after all five allocations; whatever did succeed is freed by releaseArrays
  // below.
  if (!_sizeOfCoordinateDimensions || !_minimalIndices || !_maximalIndices || !_matrixPtr || !_temporaryMemory) {
    dbPrintf(0, "initMatrixInfo: out of memory\n");
    releaseArrays();
    _magicNumber = -1;
    return 0;
  }
  return 1;
}

// After this the record owns no memory and every numeric field reads -1 (the unsigned time stamp
// all ones), so the magic number no longer equals kZetMagicNumber.
void ZetMatrixBaseInfo::deInitMatrixInfo() {
  dbPrintf(8, "deInitMatrixInfo() for ID %d\n", _matrixID);
  releaseArrays();
  releaseMemoryGlobalMatrixInfoParameters();
  _updateInfoSize = _magicNumber = _updateInfoType = -1;
  _timeStamp = static_cast<uint32_t>(-1);
  _softwareVersion = _matrixID = _matrixType = _allowLargeIndices = _coordinateDimension = -1;
  _isFinalized = _memIsReadOnly = -1;
  _maximalMatrixIndex = _maxDimOfMatrix = _memorySearchMethod = _currentDimension = -1;
  _internalCurrentDimension = _numberOfWriteEvents = _numberOfDeleteEvents = _numberOfMatrixElements = -1;
  _numberOfWriteElements = _numberOfWriteCounts = _numberOfEndElements = -1;
  _internalLengthOfTemporaryMemory = -1;
}

// The old count passed is 0, so no old entries are kept and every entry is reset to -4; for count
// 0 the loop still writes one entry. The member pointer is replaced only when the resize returns
// non-null, and false is returned otherwise.
bool ZetMatrixBaseInfo::resetCoordinateSizes(int count) {
  int32_t* sizes = resizeIntArray(_sizeOfCoordinateDimensions, 0, count, -4);
  if (sizes == nullptr) return false;
  for (int i = 0; i < (count < 1 ? 1 : count); ++i) sizes[i] = -4;
  _sizeOfCoordinateDimensions = sizes;
  return true;
}

// The equality test comes first, so restating the current value succeeds even on a non-empty
// matrix or with large indices on. Otherwise the value must lie in 0..64, large indices must be
// off and the matrix empty; the size array is reset to -4 before the new dimension is stored.
int ZetMatrixBaseInfo::setCoordinateDimension(int value) {
  if (value == _coordinateDimension) return 1;
  if (value < 0 || value > 64) {
    dbPrintf(0, "error: setCoordinateDimension :illegal value: %d\n", value);
    return 0;
  }
  if (_allowLargeIndices > 0) {
    dbPrintf(0, "error: setCoordinateDimension can not be set if allowLargeIndices >0!\n");
    return 0;
  }
  if (!isEmpty()) {
    dbPrintf(0, "error: setCoordinateDimension can only be set for an empty matrix!\n");
    return 0;
  }
  if (!resetCoordinateSizes(value)) return 0;
  _coordinateDimension = value;
  return 1;
}

// Values 0, 1 and 2 map through kDimensionFor to coordinate dimensions 1, 2 and 4; value 2, for
// example, asks for 4 coordinates. Out-of-range values and non-empty matrices are refused before
// the table is indexed, which keeps the table lookup in range.
int ZetMatrixBaseInfo::setAllowLargeIndices(int value) {
  if (value == _allowLargeIndices) return 1;
  if (value < 0 || value > 2) {
    dbPrintf(0, "error: setAllowLargeIndices :illegal value: %d\n", value);
    return 0;
  }
  if (!isEmpty()) {
    dbPrintf(0, "error: setAllowLargeIndices can only be set for an empty matrix!\n");
    return 0;
  }
  static const int kDimensionFor[3] = {1, 2, 4};
  dbPrintf(0, "warning: setAllowLargeIndices(%d) forces coordDimension to %d!\n", value, kDimensionFor[value]);
  // Goes through the coordinate-dimension rule, which refuses while large indices are already on.
  setCoordinateDimension(kDimensionFor[value]);
  // Stored after the coordinate-dimension call, so that call still sees the previous setting.
  _allowLargeIndices = value;
  return 1;
}

// The sign is stored as given; only the magnitude must be 1, 2, 4 or 8, so -4 (the reset value)
// and 8 pass while 3 returns 0. The index must lie below the current coordinate dimension.
int ZetMatrixBaseInfo::setSizeOfCoordDimension(int index, int size) {
  if (index < 0 || index >= _coordinateDimension || _sizeOfCoordinateDimensions == nullptr) return 0;
  int magnitude = size < 0 ? -size : size;
  if (magnitude != 1 && magnitude != 2 && magnitude != 4 && magnitude != 8) return 0;
  _sizeOfCoordinateDimensions[index] = size;
  return 1;
}

// 0 signals a bad index or a missing array; setSizeOfCoordDimension never stores 0.
int ZetMatrixBaseInfo::getSizeOfCoordDimension(int index) const {
  if (index < 0 || index >= _coordinateDimension || _sizeOfCoordinateDimensions == nullptr) return 0;
  return _sizeOfCoordinateDimensions[index];
}

// Needs the arrays of initMatrixInfo. On a non-empty matrix the new limit must cover the largest
// absolute index recorded: a dimension with range -7..3 gives a bound of 7, so 6 is refused and 7
// accepted. Untouched entries then get the markers of the new limit, the same a fresh
// initialisation would give.
int ZetMatrixBaseInfo::setMaximalMatrixIndex(int value) {
  if (value == _maximalMatrixIndex) return 1;
  if (_minimalIndices == nullptr || _maximalIndices == nullptr || _internalCurrentDimension <= 0) {
    dbPrintf(0, "error: setMaximalIndex can only be called after initMatrix!\n");
    return 0;
  }
  if (value < 0) {
    dbPrintf(0, "error: setMaximalIndex illegal value: %d\n", value);
    return 0;
  }
  if (!isEmpty()) {
    // The bound is the largest absolute index in use (not accumulated across dimensions).
    long long bound = 0;
    // Bounded by both the used and the allocated dimension count, so the loop never reads past the
    // arrays.
    for (int d = 0; d < _currentDimension && d < _internalCurrentDimension; ++d) {
      long long lo = _minimalIndices[d], hi = _maximalIndices[d];
      // Untouched entries have minimum above maximum; their markers would otherwise count as
      // indices of magnitude limit + 1 and block every change.
      if (lo <= hi) {
        if (lo < 0) lo = -lo;
        if (hi < 0) hi = -hi;
        if (lo > bound) bound = lo;
        if (hi > bound) bound = hi;
      }
    }
    if (value < bound) {
      dbPrintf(0, "error: setMaximalIndex for non-empty matrix failed because matrix contains values with higher indices\n");
      return 0;
    }
    // Keep the recorded ranges of a non-empty record: only untouched entries take the new limits.
    for (int d = 0; d < _internalCurrentDimension; ++d) {
      if (_minimalIndices[d] > _maximalIndices[d]) {
        _minimalIndices[d] = value + 1;
        _maximalIndices[d] = -(value + 1);
      }
    }
  } else {
    for (int d = 0; d < _internalCurrentDimension; ++d) {
      _minimalIndices[d] = value + 1;
      _maximalIndices[d] = -(value + 1);
    }
  }
  _maximalMatrixIndex = value;
  return 1;
}

// The current dimension only blocks a smaller value when the matrix holds data; a negative value
// is refused, but on a non-empty matrix it reports the dimension message first.
int ZetMatrixBaseInfo::setMaxDimOfMatrix(int value) {
  if (value == _maxDimOfMatrix) return 1;
  if (value < _currentDimension && !isEmpty()) {
    dbPrintf(0, "error: maximalDimension for non-empty matrix cannot be set because current dimension (%d)is higher:\n",
             _currentDimension);
    return 0;
  }
  if (value < 0) {
    dbPrintf(0, "error: maximalDimension illegal value: %d\n", value);
    return 0;
  }
  _maxDimOfMatrix = value;
  return 1;
}

// No range check: any type is accepted while the matrix is empty, and restating the current type
// always succeeds.
int ZetMatrixBaseInfo::setMatrixType(int type) {
  if (type == _matrixType) return 1;
  if (!isEmpty()) {
    dbPrintf(0, "error: matrixType can only be set for an empty matrix!\n");
    return 0;
  }
  _matrixType = type;
  return 1;
}

// Takes ownership: the old array is freed with std::free, so the new one must come from the malloc
// family. Passing the current pointer is a no-op, which keeps it from being freed. Other methods
// index this array up to _internalCurrentDimension, so it needs at least that many entries.
void ZetMatrixBaseInfo::setMinimalIndices(int* indices) {
  if (indices == _minimalIndices) return;
  std::free(_minimalIndices);
  _minimalIndices = indices;
}

void ZetMatrixBaseInfo::setMaximalIndices(int* indices) {
  if (indices == _maximalIndices) return;
  std::free(_maximalIndices);
  _maximalIndices = indices;
}

// New entries get the untouched markers, and _matrixPtr keeps its extra trailing slot. Each array
// is stored as soon as its resize succeeds, so a failure partway leaves earlier arrays larger
// while _internalCurrentDimension still holds the old capacity.
bool ZetMatrixBaseInfo::growDimensionArrays(int newCapacity) {
  const int old = _internalCurrentDimension;
  int32_t* lo = resizeIntArray(_minimalIndices, old, newCapacity, _maximalMatrixIndex + 1);
  if (lo == nullptr) return false;
  _minimalIndices = lo;
  int32_t* hi = resizeIntArray(_maximalIndices, old, newCapacity, -(_maximalMatrixIndex + 1));
  if (hi == nullptr) return false;
  _maximalIndices = hi;
  int32_t* ptr = resizeIntArray(_matrixPtr, old + 1, newCapacity + 1, 0);
  if (ptr == nullptr) return false;
  _matrixPtr = ptr;
  _internalCurrentDimension = newCapacity;
  return true;
}

// Returns 1 when dimIndex is usable and raises _currentDimension to dimIndex + 1, growing the
// arrays first when dimIndex reaches the capacity. The limit test runs before the sign test, so a
// negative dimIndex returns 0 without a message. If zetGrow(5) gave 4, the capacity would still
// become 6.
int ZetMatrixBaseInfo::checkMatrixDimension(int dimIndex) {
  if (dimIndex >= _maxDimOfMatrix) {
    dbPrintf(0, "checkMatrixDimension: dimIndex >= _maximalDimension unexpected\n");
    return 0;
  }
  if (dimIndex < 0) return 0;
  if (dimIndex < _currentDimension) return 1;
  if (dimIndex >= _internalCurrentDimension) {
    int capacity = zetGrow(dimIndex);
    if (capacity <= dimIndex) capacity = dimIndex + 1;
    if (!growDimensionArrays(capacity)) {
      dbPrintf(0, "checkMatrixDimension: out of memory\n");
      return 0;
    }
  }
  _currentDimension = dimIndex + 1;
  return 1;
}

// Widens the recorded range of one dimension to include index. The bound is the allocated
// capacity, not the used dimension count.
int ZetMatrixBaseInfo::updateMatrixIndexInfo(int dimIndex, int index) {
  if (dimIndex >= _internalCurrentDimension || dimIndex < 0) {
    dbPrintf(0, "updateMatrixInfo: dimIndex >= _internalCurrentDimension unexpected\n");
    return 0;
  }
  if (index < _minimalIndices[dimIndex]) _minimalIndices[dimIndex] = index;
  if (index > _maximalIndices[dimIndex]) _maximalIndices[dimIndex] = index;
  return 1;
}

// Updates the range exactly as updateMatrixIndexInfo does, but a dimension outside the arrays is
// skipped and still reported as success.
int ZetMatrixBaseInfo::updateMatrixIndexInfoAfterDelete(int dimIndex, int index) {
  if (dimIndex < 0 || dimIndex >= _internalCurrentDimension) return 1;
  if (index < _minimalIndices[dimIndex]) _minimalIndices[dimIndex] = index;
  if (index > _maximalIndices[dimIndex]) _maximalIndices[dimIndex] = index;
  return 1;
}

// After nulling, the next getGlobalMatrixInfoParameters call allocates a fresh buffer.
void ZetMatrixBaseInfo::releaseMemoryGlobalMatrixInfoParameters() {
  std::free(_globalMatrixInfoParameters);
  _globalMatrixInfoParameters = nullptr;
}

namespace {
// memcpy writes sizeof(T) bytes at any offset without alignment or aliasing concerns: 4 bytes for
// the int fields, a pointer's size for the array fields.
template <class T>
void put(unsigned char* record, int offset, T value) {
  std::memcpy(record + offset, &value, sizeof value);
}
}  // namespace

// Bytes 24..575 and the gaps at 604 and 652 are never written here, so they keep the zeros of the
// caller's memset. The six counters fill 624..647 in a row. The pointer slots hold this object's
// own array addresses, which stay meaningful only until the arrays are freed or resized.
void ZetMatrixBaseInfo::fillBaseSnapshot(unsigned char* r) const {
  put(r, 0, _matrixType);
  put(r, 4, _allowLargeIndices);
  put(r, 8, _coordinateDimension);
  put(r, 12, _isFinalized);
  put(r, 16, _memIsReadOnly);
  put(r, 20, _memorySearchMethod);
  put(r, 576, _updateInfoSize);
  put(r, 580, _magicNumber);
  put(r, 584, _updateInfoType);
  put(r, 588, _timeStamp);
  put(r, 592, _softwareVersion);
  put(r, 596, _matrixID);
  put(r, 600, _sizeOfCoordinateDimensions);
  put(r, 608, _maximalMatrixIndex);
  put(r, 612, _maxDimOfMatrix);
  put(r, 616, _currentDimension);
  put(r, 620, _internalCurrentDimension);
  const int32_t counters[6] = {_numberOfWriteEvents, _numberOfDeleteEvents, _numberOfMatrixElements,
                               _numberOfWriteElements, _numberOfWriteCounts, _numberOfEndElements};
  std::memcpy(r + 624, counters, sizeof counters);
  put(r, 648, _internalLengthOfTemporaryMemory);
  put(r, 656, _minimalIndices);
  put(r, 664, _maximalIndices);
  put(r, 672, _matrixPtr);
  put(r, 680, _temporaryMemory);
}

// One buffer per object, allocated on first use and reused; each call zeroes and refills it, so
// earlier returned contents change. The object keeps ownership, and the writes reach byte 680 plus
// a pointer's size, which kZetGlobalMatrixInfoParametersSize must cover. Returns null only when
// the allocation fails.
void* ZetMatrixBaseInfo::getGlobalMatrixInfoParameters() {
  if (_globalMatrixInfoParameters == nullptr) {
    _globalMatrixInfoParameters = static_cast<unsigned char*>(std::malloc(kZetGlobalMatrixInfoParametersSize));
    if (_globalMatrixInfoParameters == nullptr) return nullptr;
  }
  std::memset(_globalMatrixInfoParameters, 0, kZetGlobalMatrixInfoParametersSize);
  fillBaseSnapshot(_globalMatrixInfoParameters);
  return _globalMatrixInfoParameters;
}

// The per-dimension ranges print only above global debug level 3, and untouched dimensions show
// their limit markers. The counters are cast to long to match %ld.
void ZetMatrixBaseInfo::printMatrixInfo() {
  if (_updateInfoSize < 1)
    dbPrintf(1, "updateInfoSize:  (not available)\n");
  else
    dbPrintf(1, "updateInfoSize: %d: \n", _updateInfoSize);
  dbPrintf(1, "magicNumber: %d: \n", _magicNumber);
  dbPrintf(1, "updateInfoType (0:base, 1: medium, 2: normal): %d: \n", _updateInfoType);
  dbPrintf(1, "timeStamp: %u: \n", _timeStamp);
  dbPrintf(1, "softwareVersion: %d: \n", _softwareVersion);
  dbPrintf(1, "matrixID: %d: \n", _matrixID);
  dbPrintf(1,
           "Matrixtype (0: unspecific, 1: musical phrases with cDimension=2, 2: special integer series, 3: "
           "word-phrases) %d: \n",
           _matrixType);
  dbPrintf(1, "allowLargeIndices: %d: \n", _allowLargeIndices);
  dbPrintf(1, "coordinate dimension: %d: \n", _coordinateDimension);
  dbPrintf(1, "isFinalized: %d: \n", _isFinalized);
  dbPrintf(1, "memIsReadOnly: %d: \n", _memIsReadOnly);
  dbPrintf(1, "sizeOfCoordinateDimensions: \n");
  for (int c = 0; _sizeOfCoordinateDimensions != nullptr && c < _coordinateDimension; ++c)
    dbPrintf(1, "cdimension %d: size of coordinate:%d\n", c + 1, _sizeOfCoordinateDimensions[c]);
  dbPrintf(1, "maximal Matrix index: %d \n", _maximalMatrixIndex);
  dbPrintf(1, "maximal allowed Dimension: %d \n", _maxDimOfMatrix);
  dbPrintf(1, "current memory search method: %d \n", _memorySearchMethod);
  dbPrintf(1, "currentDimension: %d \n", _currentDimension);
  dbPrintf(1, "currentInternalDimension: %d \n", _internalCurrentDimension);
  if (zetGetGlobalDebugLevel() > 3 && _minimalIndices != nullptr && _maximalIndices != nullptr) {
    dbPrintf(2, "minmal and maximal indices for each dimension:\n");
    for (int d = 0; d < _currentDimension && d < _internalCurrentDimension; ++d)
      dbPrintf(2, "dimension %d: ->_ %d, %d\n", d, _minimalIndices[d], _maximalIndices[d]);
  }
  dbPrintf(1, "numberOfWriteEventsInMatrix: %ld\n", static_cast<long>(_numberOfWriteEvents));
  dbPrintf(1, "numberOfDeleteEventsInMatrix: %ld\n", static_cast<long>(_numberOfDeleteEvents));
  dbPrintf(1, "numberOfElementsInMatrix: %ld\n", static_cast<long>(_numberOfMatrixElements));
  dbPrintf(1, "numberOfWriteElementsInMatrix: %ld\n", static_cast<long>(_numberOfWriteElements));
  dbPrintf(1, "numberOfWriteCountsInMatrix: %ld\n", static_cast<long>(_numberOfWriteCounts));
  dbPrintf(1, "numberOfEndElementsInMatrix: %ld\n", static_cast<long>(_numberOfEndElements));
  dbPrintf(1, "internalLengthOfTemporaryMemory: %d\n", _internalLengthOfTemporaryMemory);
  dbPrintf(1, "\n");
}
