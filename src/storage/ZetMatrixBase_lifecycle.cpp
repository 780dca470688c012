// Construction, teardown and the submatrix bookkeeping of ZetMatrixBase.
#include <bit>
#include <cstdlib>
#include <cstring>
#include <new>

#include "storage/internal/element_pool.h"
#include "storage/internal/search_aids.h"
#include "zetmatrix/frame/debug.h"
#include "zetmatrix/storage/ZetMatrixBase.h"

// The process-wide diagnostics state is kept below the matrix classes (frame/debug.h); the class
// names its fields.
int& ZetMatrixBase::globalDebugLevel = zet::g_diagnostics.level;
// These static members are references to the fields of zet::g_diagnostics. Writing through the
// class changes the single shared state that every matrix reads.
int& ZetMatrixBase::globalDebugOutputDevice = zet::g_diagnostics.outputDevice;
FILE*& ZetMatrixBase::fpMatrixErr = zet::g_diagnostics.file;

namespace {
// The header fields that describe the block and its history, as a new matrix has them.
void resetBlockDescription(ZetMatrixFileHeader* h) {
  // Resets only the fields that describe the block and its history. The block size goes back to
  // kZetDefaultBlockSize, the same count that initMatrix allocates, so header and block agree
  // after init. deInitMatrix also calls this, so a torn-down header reads like a fresh one.
  h->setMatrixDescription(const_cast<char*>(""));
  h->setLastSoftwareVersion(kZetSoftwareVersion);
  h->setIs64BitMatrix(0);
  h->setNumberOfMatrices(1);
  h->setMatrixAILevel(0);
  h->setOffsetToUpdateInfos(0);
  h->setMatrixBlockSize(kZetDefaultBlockSize);
  h->setMatrixBlockSizeOld(0);
  h->setMaximalStack(0);
  h->setNumberOfMatrixUpdates(0);
}
}  // namespace

// Sizes the pool for plain ZetMatrixBaseElement records; the size_t constructor lets a caller pass
// another record size to the pool.
ZetMatrixBase::ZetMatrixBase() : ZetMatrixBase(sizeof(ZetMatrixBaseElement)) {}

// Only the pool is built here. The header, block and roots exist only after initMatrix and
// createRootsAndInfos. The pool is created with nothrow, so _elementPool is null if that
// allocation fails.
ZetMatrixBase::ZetMatrixBase(size_t elementSize)
    : _matrixFileHeader(nullptr),
      _matrixInfo(nullptr),
      _matrixData(nullptr),
      _matrixDataEntry(nullptr),
      _currentMatrixID(0),
      _debugLevel(0),
      _infoCount(0),
      _lowestFreeCandidate(0),
      _elementSize(elementSize),
      _elementPool(new (std::nothrow) zet::ElementPool(elementSize)) {}

ZetMatrixBase::~ZetMatrixBase() {
  // deInitMatrix runs while the header still exists, because it closes and removes the
  // update-infos file through the header.
  deInitMatrix();
  // The guard also covers a matrix destroyed before createRootsAndInfos ran, when _matrixInfo is
  // still null.
  for (int k = 0; k < _infoCount && _matrixInfo != nullptr; ++k) {
    if (_matrixInfo[k] != nullptr) {
      _matrixInfo[k]->deInitMatrixInfo();
      delete _matrixInfo[k];
    }
  }
  std::free(_matrixInfo);
  _matrixInfo = nullptr;
  if (_matrixFileHeader != nullptr) {
    _matrixFileHeader->deInitFileHeader();
    delete _matrixFileHeader;
    _matrixFileHeader = nullptr;
  }
  // Deleted last, after deInitMatrix has already cleared all its records with clearAll.
  delete _elementPool;
}

// Used for each root's info by createRootsAndInfos and setMaxNumberOfMatrices. It returns null
// instead of throwing, and both callers treat null as failure.
ZetMatrixBaseInfo* ZetMatrixBase::newMatrixInfo() const { return new (std::nothrow) ZetMatrixBaseInfo(); }

// Called by relocateField once for each member before its offsets change, with the member's old
// position and the shift. Here it does nothing.
void ZetMatrixBase::beforeFieldMemberMoves(int /*position*/, int /*offset*/) {}

// Reuses an existing header and resets its fields, then replaces the pointer block with a zeroed
// one of kZetDefaultBlockSize entries. Returns 1 on success and 0 if the header or the block
// cannot be allocated. Roots and infos come afterwards from createRootsAndInfos.
int ZetMatrixBase::initMatrix(int debugOutputDevice, int debugLevel, char* debugDirectory) {
  _currentMatrixID = 0;
  if (_matrixFileHeader == nullptr) {
    _matrixFileHeader = new (std::nothrow) ZetMatrixFileHeader();
    if (_matrixFileHeader == nullptr) return 0;
    _matrixFileHeader->initFileHeader(0);
  }
  ZetMatrixFileHeader* h = _matrixFileHeader;
  h->setFileType(const_cast<char*>("zmatrix"));
  // createRootsAndInfos reads this root count back; the stop flags below are sized to match it.
  h->setMaxNumberOfMatrices(4);
  resetBlockDescription(h);
  h->setMatrixDebugOutputDevice(debugOutputDevice);
  // A null or empty directory keeps whatever directory the header already holds.
  if (debugDirectory != nullptr && debugDirectory[0] != '\0') h->setMatrixDebugDirectory(debugDirectory);
  h->setMatrixOriginFilename(const_cast<char*>(""));
  h->setMatrixDestinationFilename(const_cast<char*>(""));
  h->setUserRandomValue(31459);
  h->setSystemRandomValue(31459);
  h->setUserRandomType(1);
  h->setSystemRandomType(1);
  h->setMatrixInfoType(0);
  h->resizeStopFlags(4);
  for (int k = 0; k < 4; ++k) h->setStopFlag(k, 0);
  setMatrixDebugOn(debugLevel);

  std::free(_matrixData);
  // calloc makes every slot null, meaning empty, and the occupancy bitmap rebuilt below records
  // exactly that.
  _matrixData = static_cast<ZetMatrixBaseElement**>(std::calloc(kZetDefaultBlockSize, sizeof(ZetMatrixBaseElement*)));
  if (_matrixData == nullptr) {
    deInitMatrix();
    dbPrintf(0, "error from InitMat: Allocation of _matrixData failed _matrixBlockSize too large: %ld!\n",
             static_cast<long>(kZetDefaultBlockSize));
    return 0;
  }
  // The search aids must match the new block before any place() call or free-position search runs.
  rebuildOccupancySummary();
  dbPrintf(1, "_matrixData initialized!\n");
  return 1;
}

// Needs initMatrix first. Creates one info and one root element for each matrix ID at positions 0
// to count-1, so count may not exceed the block size. Roots are not counted as matrix elements.
// Returns 1 on success, 0 otherwise.
int ZetMatrixBase::createRootsAndInfos(int matrixInfoType) {
  if (_matrixFileHeader == nullptr || _matrixData == nullptr) return 0;
  const int count = _matrixFileHeader->getMaxNumberOfMatrices();
  if (count < 1 || count > _matrixFileHeader->getMatrixBlockSize()) return 0;
  _matrixFileHeader->setMatrixInfoType(matrixInfoType);
  auto** entries = static_cast<ZetMatrixBaseElement***>(std::calloc(count, sizeof(ZetMatrixBaseElement**)));
  auto** infos = static_cast<ZetMatrixBaseInfo**>(std::calloc(count, sizeof(ZetMatrixBaseInfo*)));
  if (entries == nullptr || infos == nullptr) {
    std::free(entries);
    std::free(infos);
    return 0;
  }
  std::free(_matrixDataEntry);
  _matrixDataEntry = entries;
  _matrixInfo = infos;
  _infoCount = count;
  for (int k = 0; k < count; ++k) {
    // Each entry holds the address of the root's slot inside the block, not the element.
    // repointEntries must therefore redo it whenever the block is reallocated.
    _matrixDataEntry[k] = &_matrixData[k];
    infos[k] = newMatrixInfo();
    if (infos[k] == nullptr || infos[k]->initMatrixInfo(k) != 1) return 0;
    // A root already present at this position is kept and not allocated again.
    if (_matrixData[k] == nullptr && allocateElementAt(k, false) == nullptr) return 0;
    _matrixFileHeader->setStopFlag(k, 0);
  }
  _matrixFileHeader->setMaximalStack(count);
  return 1;
}

void ZetMatrixBase::deInitMatrix() {
  // Frees the pointer block, hands every record back to the pool at once through clearAll, and
  // empties the search aids. The header and the infos are kept; the destructor deletes them.
  _currentMatrixID = 0;
  if (_matrixData != nullptr) {
    // Every record belongs to the pool; the block only holds pointers into it.
    std::free(_matrixData);
    _matrixData = nullptr;
  }
  if (_elementPool != nullptr) _elementPool->clearAll();
  _lowestFreeCandidate = 0;
  _occupiedBits.clear();
  _occupiedPerGroup.clear();
  _parentTags.clear();
  // With _denseCenter at -1, the next nearest-free search in findIndexOfNearestFreeElement starts
  // a fresh dense window.
  _denseCenter = -1;
  std::free(_matrixDataEntry);
  _matrixDataEntry = nullptr;
  ZetMatrixFileHeader* h = _matrixFileHeader;
  if (h == nullptr) return;
  resetBlockDescription(h);
  // Closes the update-infos file and removes its named file. The name is then cleared, so a second
  // deInitMatrix skips this step.
  if (FILE* updates = h->getFpUpdateInfos(); updates != nullptr) {
    fclose(updates);
    h->setFpUpdateInfos(nullptr);
    char* name = h->getFpUpdateInfosFileName();
    if (name != nullptr && name[0] != '\0') std::remove(name);
    h->setFpUpdateInfosFileName(const_cast<char*>(""));
  }
}

// Must run after every realloc of _matrixData, because entries hold addresses inside the block.
// With no block, every entry becomes null.
void ZetMatrixBase::repointEntries() {
  for (int k = 0; k < _infoCount && _matrixDataEntry != nullptr; ++k)
    _matrixDataEntry[k] = _matrixData ? &_matrixData[k] : nullptr;
}

ZetMatrixBaseElement* ZetMatrixBase::allocateElementAt(int position, bool countIt) {
  // Returns null and changes nothing if the block or pool is missing, the position is out of
  // range, or the slot is already taken.
  if (_matrixData == nullptr || _elementPool == nullptr || position < 0 || position >= getMatrixBlockSize() ||
      _matrixData[position] != nullptr)
    return nullptr;
  auto* element = static_cast<ZetMatrixBaseElement*>(_elementPool->allocate());
  if (element == nullptr) {
    dbPrintf(0, "error: allocation of a matrix element failed\n");
    return nullptr;
  }
  place(position, element);
  // Raises the header's maximal stack to position when position lies above the stack pointer.
  if (position > getMatrixStackPointer()) _matrixFileHeader->setMaximalStack(position);
  // Roots pass false, so only user elements raise the current matrix's element count.
  if (countIt) getMatrixInfo()->incrementNumberOfMatrixElements();
  return element;
}

void ZetMatrixBase::releaseElementAt(int position) {
  if (_matrixData == nullptr || position < 0 || position >= getMatrixBlockSize()) return;
  // The record is released while its pointer is still read from the block; vacate() clears the
  // slot afterwards.
  _elementPool->release(_matrixData[position]);
  vacate(position);
}

// Adds the pool's reservation, the pointer block and the capacities (not the sizes) of the
// search-aid vectors. Parent tags count one byte each.
size_t ZetMatrixBase::getReservedMemory() const {
  size_t bytes = _elementPool ? _elementPool->reservedBytes() : 0;
  if (_matrixData != nullptr) bytes += sizeof(ZetMatrixBaseElement*) * static_cast<size_t>(getMatrixBlockSize());
  // The search aids: the occupancy bitmap and the parent tags.
  bytes += _occupiedBits.capacity() * sizeof(uint64_t) + _occupiedPerGroup.capacity() * sizeof(uint16_t) +
           _parentTags.capacity();
  return bytes;
}

void ZetMatrixBase::setCurrentMatrixID(int id) {
  // An out-of-range ID is ignored and the current matrix stays as it was. Both the header's count
  // and the number of infos bound the ID.
  if (id < 0 || id >= getMaxNumberOfMatrices() || id >= _infoCount) return;
  _currentMatrixID = id;
}

ZetMatrixBaseElement** ZetMatrixBase::getMatrixDataEntry() const {
  if (_matrixDataEntry == nullptr || _currentMatrixID >= _infoCount) return nullptr;
  return _matrixDataEntry[_currentMatrixID];
}

// Only reinitialises the current info; elements in the block are not released here.
int ZetMatrixBase::makeMatrixEmpty() {
  ZetMatrixBaseInfo* info = getMatrixInfo();
  if (info == nullptr) return 0;
  return info->initMatrixInfo(_currentMatrixID);
}

// Only grows: a count not above the current one returns 1 unchanged. Growth needs every existing
// matrix to be empty and positions old to count-1 to be free, because they become the new roots.
// Example: old 4, count 6 needs positions 4 and 5 empty, after growing the block to at least 6 if
// needed.
int ZetMatrixBase::setMaxNumberOfMatrices(int count) {
  const int old = getMaxNumberOfMatrices();
  if (count <= old) return 1;
  for (int k = 0; k < old; ++k) {
    // This switches the current matrix as a side effect; after a successful growth it is left at
    // old - 1.
    setCurrentMatrixID(k);
    if (!getMatrixInfo()->isEmpty()) {
      dbPrintf(0, "setMaxNumberOfMatrices: Can only be set if matrix is completely empty\n");
      return 0;
    }
  }
  // The new roots take the positions right after the old ones; a matrix that holds only roots
  // has them free. Grow the block first if the new roots would not fit.
  while (count > getMatrixBlockSize()) {
    // Repeats while the grown size still falls short of count.
    if (!expandMatrixBlock(count)) return 0;
  }
  for (int k = old; k < count; ++k) {
    if (_matrixData[k] != nullptr) {
      dbPrintf(0, "setMaxNumberOfMatrices: Can only be set if matrix is completely empty\n");
      return 0;
    }
  }
  auto** entries = static_cast<ZetMatrixBaseElement***>(std::realloc(_matrixDataEntry, sizeof(void*) * count));
  if (entries == nullptr) return 0;
  _matrixDataEntry = entries;
  auto** infos = static_cast<ZetMatrixBaseInfo**>(std::realloc(_matrixInfo, sizeof(void*) * count));
  if (infos == nullptr) return 0;
  _matrixInfo = infos;
  // New info slots are nulled before any info is created, so a failure part-way leaves no stale
  // pointers for the destructor's loop.
  for (int k = old; k < count; ++k) _matrixInfo[k] = nullptr;
  _infoCount = count;
  _matrixFileHeader->setMaxNumberOfMatrices(count);
  _matrixFileHeader->resizeStopFlags(count);
  for (int k = 0; k < count; ++k) _matrixFileHeader->setStopFlag(k, 0);
  // The entry table may have moved, and the block too if it grew, so every entry is recomputed.
  repointEntries();
  for (int k = old; k < count; ++k) {
    _matrixInfo[k] = newMatrixInfo();
    if (_matrixInfo[k] == nullptr || _matrixInfo[k]->initMatrixInfo(k) != 1) return 0;
    if (allocateElementAt(k, false) == nullptr) return 0;
  }
  // Keeps the maximal stack at least count, matching what createRootsAndInfos sets.
  if (getMatrixStackPointer() < count) _matrixFileHeader->setMaximalStack(count);
  return 1;
}

int ZetMatrixBase::getNextFreeMatrixID() {
  // Returns the lowest ID whose info is empty, or -1; IDs without an info are skipped.
  for (int k = 0; k < _infoCount; ++k)
    if (_matrixInfo[k] != nullptr && _matrixInfo[k]->isEmpty()) return k;
  return -1;
}

int ZetMatrixBase::getHighestOccupiedMatrixID() {
  // Scans downward, so the first non-empty info found is the highest one; returns -1 when all are
  // empty.
  for (int k = _infoCount - 1; k >= 0; --k)
    if (_matrixInfo[k] != nullptr && !_matrixInfo[k]->isEmpty()) return k;
  return -1;
}

int ZetMatrixBase::releaseMatrixMemoryReadOnly() {
  // Only sets the current info's read-only flag; no memory is freed. Once it is set,
  // moveFieldToFreePosition refuses to move fields.
  if (ZetMatrixBaseInfo* info = getMatrixInfo()) info->setMemIsReadOnly(1);
  return 1;
}

int ZetMatrixBase::setDefaultMatrixPropertiesForRandomReadWrite() {
  ZetMatrixBaseInfo* info = getMatrixInfo();
  if (info == nullptr) return 0;
  // These defaults can only be applied to an empty matrix.
  if (!info->isEmpty()) {
    dbPrintf(0, "setDefaultMatrixPropertiesForRandomReadWrite: can only be applied for an empty matrix\n");
    return 0;
  }
  info->setAllowLargeIndices(0);
  info->setCoordinateDimension(1);
  info->setMatrixType(0);
  info->setMemorySearchMethod(0);
  return 1;
}

// Thin wrappers over malloc and free; mFree takes an int* but frees the block unchanged.
void* ZetMatrixBase::mMalloc(size_t size) { return std::malloc(size); }
void ZetMatrixBase::mFree(int* memory) { std::free(memory); }

// Rebuilds the bitmap, group counts and parent tags from the block itself.
// findNearestFreeMatrixElement uses it when the bitmap disagrees with the block. An allocation
// failure throws bad_alloc rather than returning a code.
void ZetMatrixBase::rebuildOccupancySummary() {
  const int blockSize = _matrixData ? getMatrixBlockSize() : 0;
  zet::SearchAids aids;
  if (!aids.reset(static_cast<size_t>(blockSize))) throw std::bad_alloc();
  for (int p = 0; p < blockSize; ++p)
    if (const ZetMatrixBaseElement* e = _matrixData[p]) aids.note(p, e);
  adoptSearchAids(aids.occupied, aids.parentTags);
}

void ZetMatrixBase::recountOccupiedGroups() {
  const size_t words = _occupiedBits.size();
  // Group g sums the popcounts of words g<<shift up to ((g+1)<<shift)-1, and the count rounds up
  // so a partial last group still gets a counter. With a shift of 6, 130 words give (130+63)>>6 =
  // 3 groups.
  _occupiedPerGroup.assign((words + (size_t{1} << kWordsPerGroupShift) - 1) >> kWordsPerGroupShift, 0);
  for (size_t w = 0; w < words; ++w)
    _occupiedPerGroup[w >> kWordsPerGroupShift] += static_cast<uint16_t>(std::popcount(_occupiedBits[w]));
}

void ZetMatrixBase::adoptSearchAids(std::vector<uint64_t>& occupied, std::vector<uint8_t>& parentTags) {
  // Swaps rather than copies, so the caller's vectors come back holding the old contents.
  // _lowestFreeCandidate and the dense window are then reset, because both were derived from the
  // old bitmap.
  _occupiedBits.swap(occupied);
  _parentTags.swap(parentTags);
  recountOccupiedGroups();
  _lowestFreeCandidate = 0;
  _denseCenter = -1;
}
