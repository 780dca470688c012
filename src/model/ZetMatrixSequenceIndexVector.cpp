// The sequence container with its preprocessing levels.
#include "zetmatrix/model/ZetMatrixSequenceIndexVector.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "zetmatrix/frame/debug.h"
#include "zetmatrix/frame/random.h"

namespace {
// Starting capacity of a new container's index vector, whose slots are zeroed by calloc.
constexpr int kInitialIndexVector = 16;

// Allocates max(capacity, n) values, and at least one, then copies the first n; any slots beyond n
// are left uninitialised. The caller owns the result.
int32_t* duplicate(const int32_t* values, int n, int capacity) {
  if (capacity < n) capacity = n;
  auto* copy = static_cast<int32_t*>(std::malloc(sizeof(int32_t) * static_cast<size_t>(capacity > 0 ? capacity : 1)));
  if (copy != nullptr && n > 0 && values != nullptr) std::memcpy(copy, values, sizeof(int32_t) * static_cast<size_t>(n));
  return copy;
}

// Grows an owned array so that it holds at least `needed` values (starting at 10, by 1.618).
bool ensureCapacity(int32_t*& array, int32_t& capacity, int needed) {
  // Starts at 10 when the array is null or smaller than 10, then grows with zetGrow. The + 1
  // fallback keeps the loop moving if zetGrow does not increase the size. On realloc failure the
  // array and its capacity are left unchanged.
  if (array != nullptr && needed <= capacity) return true;
  int grown = array == nullptr || capacity < 10 ? 10 : capacity;
  while (grown < needed) grown = zetGrow(grown) > grown ? zetGrow(grown) : grown + 1;
  auto* bigger = static_cast<int32_t*>(std::realloc(array, sizeof(int32_t) * static_cast<size_t>(grown)));
  if (bigger == nullptr) return false;
  array = bigger;
  capacity = grown;
  return true;
}
}  // namespace

// Returns null when nothrow new fails or when the constructor could not allocate the index vector.
// Release the result with deleteZetMatrixSequenceIndexVector.
ZetMatrixSequenceIndexVector* createZetMatrixSequenceIndexVector() {
  auto* vector = new (std::nothrow) ZetMatrixSequenceIndexVector();
  if (vector != nullptr && (vector->getIndexVector() == nullptr)) {
    delete vector;
    return nullptr;
  }
  return vector;
}

void deleteZetMatrixSequenceIndexVector(ZetMatrixSequenceIndexVector* vector) { delete vector; }

// A new container is original (level -1), has one coordinate, 16 zeroed value slots and one zeroed
// info slot.
ZetMatrixSequenceIndexVector::ZetMatrixSequenceIndexVector()
    : _coordDimension(1),
      _lengthOfIndexVector(0),
      _lengthOfIndexVectorInfos(0),
      _levelOfPreprocOperations(-1),
      _applyPreprocessingType(0),
      _applyPreprocessingTypeVector(nullptr),
      _internalLengthOfIndexVector(kInitialIndexVector),
      _internalLengthOfIndexVectorInfos(1),
      _indexVector(static_cast<int32_t*>(std::calloc(kInitialIndexVector, sizeof(int32_t)))),
      _indexVectorInfos(static_cast<tagSequenceInfo*>(std::calloc(1, sizeof(tagSequenceInfo)))) {
  // A failed info allocation is recorded as zero capacity, so the loops over infos do nothing.
  if (_indexVectorInfos == nullptr) _internalLengthOfIndexVectorInfos = 0;
}

ZetMatrixSequenceIndexVector::~ZetMatrixSequenceIndexVector() { releaseAll(); }

// Frees the arrays owned by every info slot and then the container's arrays. Afterwards
// getIndexVector returns null, and every capacity is 0.
void ZetMatrixSequenceIndexVector::releaseAll() {
  for (int k = 0; k < _internalLengthOfIndexVectorInfos && _indexVectorInfos != nullptr; ++k)
    clearZetSequenceInfo(&_indexVectorInfos[k]);
  std::free(_indexVectorInfos);
  std::free(_indexVector);
  std::free(_applyPreprocessingTypeVector);
  _indexVectorInfos = nullptr;
  _indexVector = nullptr;
  _applyPreprocessingTypeVector = nullptr;
  _coordDimension = 1;
  _lengthOfIndexVector = _lengthOfIndexVectorInfos = 0;
  _levelOfPreprocOperations = -1;
  _applyPreprocessingType = 0;
  _internalLengthOfIndexVector = 0;
  _internalLengthOfIndexVectorInfos = 0;
}

void ZetMatrixSequenceIndexVector::initZetSequenceInfoWithNull(tagSequenceInfo* info) {
  if (info != nullptr) std::memset(info, 0, sizeof *info);
}

// Zeroing after freeing means a second call frees only null pointers.
void ZetMatrixSequenceIndexVector::clearZetSequenceInfo(tagSequenceInfo* info) {
  if (info == nullptr) return;
  std::free(info->usedPreprocessingVector);
  std::free(info->originalIndexItems);
  std::memset(info, 0, sizeof *info);
}

// Never shrinks. New slots are zeroed, and a failed realloc keeps the old array and capacity.
bool ZetMatrixSequenceIndexVector::growInfos(int capacity) {
  if (capacity <= _internalLengthOfIndexVectorInfos) return true;
  auto* grown =
      static_cast<tagSequenceInfo*>(std::realloc(_indexVectorInfos, sizeof(tagSequenceInfo) * static_cast<size_t>(capacity)));
  if (grown == nullptr) return false;
  for (int k = _internalLengthOfIndexVectorInfos; k < capacity; ++k) initZetSequenceInfoWithNull(&grown[k]);
  _indexVectorInfos = grown;
  _internalLengthOfIndexVectorInfos = capacity;
  return true;
}

void ZetMatrixSequenceIndexVector::setLengthOfIndexVectorInfos(int n) {
  if (n < 0) return;
  // If growth fails, the old length is kept silently.
  if (n > _internalLengthOfIndexVectorInfos && !growInfos(n)) return;
  _lengthOfIndexVectorInfos = n;
}

// Level -1 means original. Growth at least doubles the capacity and always gives room for level +
// 2 slots. Example: capacity 1 and level 1 gives max(2, 3) = 3. The used info length always covers
// the level.
int ZetMatrixSequenceIndexVector::setCurrentLevelOfPreprocOperations(int level) {
  if (level < -1) return 0;
  if (level >= _internalLengthOfIndexVectorInfos) {
    int capacity = 2 * _internalLengthOfIndexVectorInfos;
    if (capacity < level + 2) capacity = level + 2;
    if (!growInfos(capacity)) return 0;
  }
  if (level + 1 > _lengthOfIndexVectorInfos) _lengthOfIndexVectorInfos = level + 1;
  _levelOfPreprocOperations = level;
  return 1;
}

int ZetMatrixSequenceIndexVector::getApplyPreprocessingTypeAtIndex(int i) const {
  // The type vector is indexed by coordinate and bounded by _coordDimension. Out of range gives
  // -1.
  if (_applyPreprocessingTypeVector == nullptr || i < 0 || i >= _coordDimension) return -1;
  return _applyPreprocessingTypeVector[i];
}

void ZetMatrixSequenceIndexVector::setApplyPreprocessingTypeAtIndex(int type, int i) {
  if (_applyPreprocessingTypeVector == nullptr || i < 0 || i >= _coordDimension) return;
  _applyPreprocessingTypeVector[i] = type;
}

int ZetMatrixSequenceIndexVector::setApplyPreprocessingTypeVector(int* types, int n) {
  if (n < 0 || (n > 0 && types == nullptr)) return 0;
  int32_t* copy = duplicate(types, n, n);
  if (copy == nullptr) return 0;
  std::free(_applyPreprocessingTypeVector);
  _applyPreprocessingTypeVector = copy;
  // The coordinate count follows the length of the new type vector.
  _coordDimension = n;
  return 1;
}

int ZetMatrixSequenceIndexVector::setIndexVector(int* values, int n) {
  if (n < 0 || (n > 0 && values == nullptr)) return 0;
  // A new buffer of n + 1 is filled before the old one is freed, and memmove is used when the
  // buffer is reused. In both cases values may point into the current buffer.
  if (n >= _internalLengthOfIndexVector || _indexVector == nullptr) {
    int32_t* fresh = duplicate(values, n, n + 1);
    if (fresh == nullptr) return 0;
    std::free(_indexVector);
    _indexVector = fresh;
    _internalLengthOfIndexVector = n + 1;
  } else if (n > 0) {
    std::memmove(_indexVector, values, sizeof(int32_t) * static_cast<size_t>(n));
  }
  _lengthOfIndexVector = n;
  return 1;
}

// Adopts the caller's buffer without copying. It is later freed or realloc'd, so it must come from
// the malloc family. Its capacity is taken as n, so the next addSequenceItem reallocates.
int ZetMatrixSequenceIndexVector::setIndexVectorReference(int* values, int n) {
  if (n < 0 || values == nullptr) return 0;
  if (values != _indexVector) std::free(_indexVector);
  _indexVector = values;
  _lengthOfIndexVector = n;
  _internalLengthOfIndexVector = n;
  return 1;
}

int ZetMatrixSequenceIndexVector::getIndexItemAtIndex(int i) const {
  // Out of range gives 0, which cannot be told apart from a stored 0.
  if (_indexVector == nullptr || i < 0 || i >= _lengthOfIndexVector) return 0;
  return _indexVector[i];
}

int ZetMatrixSequenceIndexVector::addSequenceItem(int value) {
  if (!ensureCapacity(_indexVector, _internalLengthOfIndexVector, _lengthOfIndexVector + 1)) return 0;
  _indexVector[_lengthOfIndexVector++] = value;
  return 1;
}

void ZetMatrixSequenceIndexVector::removeAllSequenceItems() {
  // Shrinks the buffer to 10 slots. If realloc fails, the old buffer and capacity stay, and the
  // length is 0 in both cases.
  auto* fresh = static_cast<int32_t*>(std::realloc(_indexVector, sizeof(int32_t) * 10));
  if (fresh != nullptr) {
    _indexVector = fresh;
    _internalLengthOfIndexVector = 10;
  }
  _lengthOfIndexVector = 0;
}

// Null at level -1 and beyond the used or allocated info slots. All per-level accessors then
// return -1 or null.
tagSequenceInfo* ZetMatrixSequenceIndexVector::currentInfo() const {
  if (_indexVectorInfos == nullptr || _levelOfPreprocOperations < 0 ||
      _levelOfPreprocOperations >= _lengthOfIndexVectorInfos ||
      _levelOfPreprocOperations >= _internalLengthOfIndexVectorInfos)
    return nullptr;
  return &_indexVectorInfos[_levelOfPreprocOperations];
}

int ZetMatrixSequenceIndexVector::getCoordDimensionAfterPreproc() const {
  const tagSequenceInfo* info = currentInfo();
  return info ? info->coordDimensionAfterPreproc : -1;
}

int ZetMatrixSequenceIndexVector::setCoordDimensionAfterPreproc(int n) {
  tagSequenceInfo* info = currentInfo();
  if (info == nullptr || n < 0) return -1;
  // Resizes the per-coordinate type vector to n slots, and at least one. Slots from the old
  // dimension up to n are zeroed. Example: old dimension 2 and n = 4 zeroes slots 2 and 3. A
  // vector that was null is zeroed completely.
  auto* vector = static_cast<int32_t*>(std::realloc(info->usedPreprocessingVector, sizeof(int32_t) * (n > 0 ? n : 1)));
  if (vector == nullptr) return -1;
  for (int i = info->coordDimensionAfterPreproc < 0 ? 0 : info->coordDimensionAfterPreproc; i < n; ++i) vector[i] = 0;
  if (info->usedPreprocessingVector == nullptr)
    for (int i = 0; i < n; ++i) vector[i] = 0;
  info->usedPreprocessingVector = vector;
  info->coordDimensionAfterPreproc = n;
  return 1;
}

int* ZetMatrixSequenceIndexVector::getUsedPreprocessingVector() const {
  const tagSequenceInfo* info = currentInfo();
  return info ? info->usedPreprocessingVector : nullptr;
}

int ZetMatrixSequenceIndexVector::getUsedPreprocessingType() const {
  const tagSequenceInfo* info = currentInfo();
  return info ? info->usedPreprocessingType : -1;
}

int ZetMatrixSequenceIndexVector::_setUsedPreprocessingType(int type) {
  tagSequenceInfo* info = currentInfo();
  if (info == nullptr) return -1;
  info->usedPreprocessingType = type;
  return 1;
}

int ZetMatrixSequenceIndexVector::getUsedPreprocessingTypeAtIndex(int i) const {
  const tagSequenceInfo* info = currentInfo();
  if (info == nullptr || info->usedPreprocessingVector == nullptr || i < 0 || i >= info->coordDimensionAfterPreproc)
    return -1;
  return info->usedPreprocessingVector[i];
}

int ZetMatrixSequenceIndexVector::setUsedPreprocessingTypeAtIndex(int i, int type) {
  tagSequenceInfo* info = currentInfo();
  if (info == nullptr || info->usedPreprocessingVector == nullptr || i < 0 || i >= info->coordDimensionAfterPreproc)
    return -1;
  info->usedPreprocessingVector[i] = type;
  return 1;
}

int ZetMatrixSequenceIndexVector::getNumberOfOriginalItemsNeededForInversePreProcess() const {
  const tagSequenceInfo* info = currentInfo();
  return info ? info->numberOfOriginalItemsNeededForInversePreProcess : -1;
}

int* ZetMatrixSequenceIndexVector::getOriginalIndexItems() const {
  const tagSequenceInfo* info = currentInfo();
  return info ? info->originalIndexItems : nullptr;
}

int ZetMatrixSequenceIndexVector::setOriginalIndexItems(int* values, int n) {
  tagSequenceInfo* info = currentInfo();
  if (info == nullptr || n < 0 || (n > 0 && values == nullptr)) return -1;
  // Capacity is 10, or 2n when n is over 5. Example: n = 3 gives 10, and n = 8 gives 16. n becomes
  // the number of stored original items.
  const int capacity = n > 5 ? 2 * n : 10;
  int32_t* copy = duplicate(values, n, capacity);
  if (copy == nullptr) return -1;
  std::free(info->originalIndexItems);
  info->originalIndexItems = copy;
  info->internalLengthOfOriginalIndexItems = capacity;
  info->numberOfOriginalItemsNeededForInversePreProcess = n;
  return 1;
}

int ZetMatrixSequenceIndexVector::getOriginalIndexItemAtIndex(int i) const {
  const tagSequenceInfo* info = currentInfo();
  if (info == nullptr || info->originalIndexItems == nullptr || i < 0 ||
      i >= info->numberOfOriginalItemsNeededForInversePreProcess)
    return 0;
  return info->originalIndexItems[i];
}

int ZetMatrixSequenceIndexVector::addOriginalSequenceItem(int value) {
  // Needs a preprocessed level. Re-setting the same level makes sure its info slot exists and lies
  // within the used length.
  if (_levelOfPreprocOperations < 0 || _indexVectorInfos == nullptr) {
    dbPrintf(0, "error addOriginalSequenceItem: _levelOfPreprocOperations <0 or _indexVectorInfos = NULL\n");
    return 0;
  }
  if (!setCurrentLevelOfPreprocOperations(_levelOfPreprocOperations)) return 0;
  tagSequenceInfo* info = currentInfo();
  if (info == nullptr || info->coordDimensionAfterPreproc <= 0) {
    dbPrintf(0, "error addOriginalSequenceItem: coordDimensionAfterPreproc <=0\n");
    return 0;
  }
  const int n = info->numberOfOriginalItemsNeededForInversePreProcess;
  // Appends one value, growing the storage through ensureCapacity.
  if (!ensureCapacity(info->originalIndexItems, info->internalLengthOfOriginalIndexItems, n + 1)) return 0;
  info->originalIndexItems[n] = value;
  info->numberOfOriginalItemsNeededForInversePreProcess = n + 1;
  return 1;
}

void ZetMatrixSequenceIndexVector::removeAllOriginalSequenceItems() {
  tagSequenceInfo* info = currentInfo();
  if (info == nullptr) return;
  std::free(info->originalIndexItems);
  info->originalIndexItems = nullptr;
  info->internalLengthOfOriginalIndexItems = 0;
  info->numberOfOriginalItemsNeededForInversePreProcess = 0;
}

// Deep copies the level infos and the type vector, and grows the index buffer to the other
// container's capacity. The index values and their length are not copied. Everything is prepared
// first, so any failure returns 0 with this container unchanged.
int ZetMatrixSequenceIndexVector::setPropertiesFrom(ZetMatrixSequenceIndexVector* other) {
  if (other == nullptr) return 0;
  if (other == this) return 1;
  // Build the copies first so that a failure leaves this container unchanged.
  const int levels = other->_internalLengthOfIndexVectorInfos;
  auto* infos = static_cast<tagSequenceInfo*>(std::calloc(levels > 0 ? levels : 1, sizeof(tagSequenceInfo)));
  int32_t* types = other->_applyPreprocessingTypeVector
                       ? duplicate(other->_applyPreprocessingTypeVector, other->_coordDimension, other->_coordDimension)
                       : nullptr;
  bool ok = infos != nullptr && (other->_applyPreprocessingTypeVector == nullptr || types != nullptr);
  for (int k = 0; ok && k < levels; ++k) {
    const tagSequenceInfo& from = other->_indexVectorInfos[k];
    tagSequenceInfo& to = infos[k];
    // The plain copy brings the counts along. The pointers are then replaced, so that no buffer is
    // shared with the other container.
    to = from;
    to.usedPreprocessingVector = nullptr;
    to.originalIndexItems = nullptr;
    if (from.usedPreprocessingVector != nullptr) {
      to.usedPreprocessingVector = duplicate(from.usedPreprocessingVector, from.coordDimensionAfterPreproc,
                                             from.coordDimensionAfterPreproc);
      ok = to.usedPreprocessingVector != nullptr;
    }
    if (ok && from.originalIndexItems != nullptr) {
      to.originalIndexItems = duplicate(from.originalIndexItems, from.numberOfOriginalItemsNeededForInversePreProcess,
                                        from.internalLengthOfOriginalIndexItems);
      // The recorded capacity is the larger of the source capacity and the item count, matching
      // what duplicate allocated.
      to.internalLengthOfOriginalIndexItems = from.internalLengthOfOriginalIndexItems >
                                                      from.numberOfOriginalItemsNeededForInversePreProcess
                                                  ? from.internalLengthOfOriginalIndexItems
                                                  : from.numberOfOriginalItemsNeededForInversePreProcess;
      ok = to.originalIndexItems != nullptr;
    }
  }
  bool vectorOk = ok;
  // realloc keeps the current values, and a failure here changes nothing before the cleanup below.
  if (ok && other->_internalLengthOfIndexVector > _internalLengthOfIndexVector) {
    auto* grown = static_cast<int32_t*>(
        std::realloc(_indexVector, sizeof(int32_t) * static_cast<size_t>(other->_internalLengthOfIndexVector)));
    vectorOk = grown != nullptr;
    if (grown != nullptr) {
      _indexVector = grown;
      _internalLengthOfIndexVector = other->_internalLengthOfIndexVector;
    }
  }
  if (!vectorOk) {
    for (int k = 0; infos != nullptr && k < levels; ++k) clearZetSequenceInfo(&infos[k]);
    std::free(infos);
    std::free(types);
    return 0;
  }
  for (int k = 0; k < _internalLengthOfIndexVectorInfos && _indexVectorInfos != nullptr; ++k)
    clearZetSequenceInfo(&_indexVectorInfos[k]);
  std::free(_indexVectorInfos);
  std::free(_applyPreprocessingTypeVector);
  _indexVectorInfos = infos;
  // At least one slot is recorded, because calloc allocated one even when the other container had
  // none.
  _internalLengthOfIndexVectorInfos = levels > 0 ? levels : 1;
  _applyPreprocessingTypeVector = types;
  _coordDimension = other->_coordDimension;
  _lengthOfIndexVectorInfos = other->_lengthOfIndexVectorInfos;
  _levelOfPreprocOperations = other->_levelOfPreprocOperations;
  _applyPreprocessingType = other->_applyPreprocessingType;
  return 1;
}

// Copies the properties, then the values. If the value copy fails, the properties stay replaced
// and 0 is returned.
int ZetMatrixSequenceIndexVector::copyFrom(ZetMatrixSequenceIndexVector* other) {
  if (other == nullptr) return 0;
  if (other == this) return 1;
  if (!setPropertiesFrom(other)) return 0;
  return setIndexVector(other->_indexVector, other->_lengthOfIndexVector);
}
