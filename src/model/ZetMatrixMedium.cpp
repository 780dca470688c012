// Construction, factories, the successor generators and the medium write of ZetMatrixMedium.
#include <algorithm>
#include <cstdlib>
#include <new>
#include <utility>

#include "model/kernel_preprocess_memo.h"
#include "model/kernel_search_memo.h"
#include "model/medium_internal.h"
#include "storage/internal/write_walk.h"
#include "zetmatrix/frame/debug.h"

// Delegates with the medium element size, so every element the base allocates can hold the medium
// counters.
ZetMatrixMedium::ZetMatrixMedium() : ZetMatrixMedium(sizeof(ZetMatrixMediumElement)) {}

ZetMatrixMedium::ZetMatrixMedium(size_t elementSize) : ZetMatrixBase(elementSize), _itemBuffer{} {}

// Copies, sorts and removes duplicates, so {5, 2, 5} is stored as {2, 5}. It returns 0 for a
// negative count, or for a positive count with null values. A count of 0 clears the list.
int ZetMatrixMedium::setLearnedFirstValues(const int* values, int count) {
  if (count < 0 || (count > 0 && values == nullptr)) return 0;
  std::vector<int> chosen(values, values + count);
  std::sort(chosen.begin(), chosen.end());
  chosen.erase(std::unique(chosen.begin(), chosen.end()), chosen.end());
  _learnedFirstValues = std::move(chosen);
  return 1;
}

ZetMatrixMedium::~ZetMatrixMedium() = default;

// Uses nothrow new, so an allocation failure yields null instead of throwing.
ZetMatrixBaseInfo* ZetMatrixMedium::newMatrixInfo() const { return new (std::nothrow) ZetMatrixMediumInfo(); }

// Returns null when there is no info table or the ID is outside 0.._infoCount-1. The cast relies
// on newMatrixInfo creating medium infos.
ZetMatrixMediumInfo* ZetMatrixMedium::getMatrixMediumInfo(int matrixID) const {
  if (_matrixInfo == nullptr || matrixID < 0 || matrixID >= _infoCount) return nullptr;
  return static_cast<ZetMatrixMediumInfo*>(_matrixInfo[matrixID]);
}

ZetMatrixMediumElement* ZetMatrixMedium::getMediumElement(int handle) const {
  // The handle is checked against the block size before the data array is indexed.
  if (_matrixData == nullptr || handle < 0 || handle >= getMatrixBlockSize()) return nullptr;
  return static_cast<ZetMatrixMediumElement*>(_matrixData[handle]);
}

// ---- factories ----

ZetMatrixMedium* createAndInitMatrixMediumWithDebugParameters(int debugOutputDevice, int debugLevel,
                                                              char* debugDirectory) {
  auto* matrix = new (std::nothrow) ZetMatrixMedium();
  if (matrix == nullptr) {
    dbPrintf(0, "createAndInitMatrixMedium: out of memory\n");
    return nullptr;
  }
  // Both steps must report 1. Otherwise the half-built matrix is released through
  // deleteMatrixMedium and null is returned.
  if (matrix->initMatrix(debugOutputDevice, debugLevel, debugDirectory) != 1 || matrix->createRootsAndInfos(1) != 1) {
    dbPrintf(0, "createAndInitMatrixMedium: initialisation failed\n");
    deleteMatrixMedium(matrix);
    return nullptr;
  }
  return matrix;
}

ZetMatrixMedium* createAndInitMatrixMedium() {
  // Output device 0, debug level -1 and an empty directory.
  return createAndInitMatrixMediumWithDebugParameters(0, -1, const_cast<char*>(""));
}

void deleteMatrixMedium(ZetMatrixMedium* matrix) {
  // Null is tolerated. Debug output is switched off before the object is destroyed.
  if (matrix == nullptr) return;
  matrix->setMatrixDebugOff();
  delete matrix;
}

// ---- successor generators ----

long long ZetMatrixMedium::getSuccessorRandomValue() { return getSuccessorRandomValue(_currentMatrixID); }
// Advances the matrix's generator and returns the next value, or 0 for an unknown ID.
// getActualSuccessorRandomValue returns the stored state without advancing it.
long long ZetMatrixMedium::getSuccessorRandomValue(int matrixID) {
  ZetMatrixMediumInfo* info = getMatrixMediumInfo(matrixID);
  return info ? info->getSuccessorRandomValueAndAdvance() : 0;
}
long long ZetMatrixMedium::getActualSuccessorRandomValue() { return getActualSuccessorRandomValue(_currentMatrixID); }
long long ZetMatrixMedium::getActualSuccessorRandomValue(int matrixID) {
  ZetMatrixMediumInfo* info = getMatrixMediumInfo(matrixID);
  return info ? info->getSuccessorRandomValue() : 0;
}
void ZetMatrixMedium::setSuccessorRandomValue(long long state) { setSuccessorRandomValue(_currentMatrixID, state); }
void ZetMatrixMedium::setSuccessorRandomValue(int matrixID, long long state) {
  if (ZetMatrixMediumInfo* info = getMatrixMediumInfo(matrixID)) info->setSuccessorRandomValue(state);
}
int ZetMatrixMedium::getSuccessorRandomType() { return getSuccessorRandomType(_currentMatrixID); }
int ZetMatrixMedium::getSuccessorRandomType(int matrixID) {
  ZetMatrixMediumInfo* info = getMatrixMediumInfo(matrixID);
  return info ? info->getSuccessorRandomType() : 0;
}
int ZetMatrixMedium::setSuccessorRandomType(int type) { return setSuccessorRandomType(_currentMatrixID, type); }
// Returns 0 for an unknown ID or when getMatrixInfo() reports content; it returns 1 once the type
// is stored.
int ZetMatrixMedium::setSuccessorRandomType(int matrixID, int type) {
  ZetMatrixMediumInfo* info = getMatrixMediumInfo(matrixID);
  if (info == nullptr) return 0;
  if (!getMatrixInfo()->isEmpty()) {
    dbPrintf(0, "setSuccessorRandomType: can only be set for an empty matrix\n");
    return 0;
  }
  info->setSuccessorRandomType(type);
  return 1;
}

// ---- the medium write ----

// The single write of both sequence levels, refused when a counter has no room for it. A training
// run writes its phrases without it, having checked the room for all its writes at once.
int ZetMatrixMedium::writeMediumFrom(int start, int startDepth, int* indexVector, int length, long long value,
                                     char startsSequence, char endsSequence, int* position) {
  ZetMatrixMediumInfo* info = getMatrixMediumInfo();
  // The room check comes first, so a refused write leaves both the tree and the counters
  // untouched. writePathFrom yields the last element of the path, which then receives the counts.
  if (info == nullptr || !writeCountersHaveRoom(info, "writeMatrixData")) return 0;
  int last = -1;
  if (!writePathFrom(start, startDepth, indexVector, length, &last)) return 0;
  countMediumWrite(last, length, value, startsSequence, endsSequence);
  if (position) *position = last;
  return 1;
}

void ZetMatrixMedium::countMediumWrite(int position, int length, long long value, char startsSequence,
                                       char endsSequence) {
  // Overwrites the value and adds one write to the element and to the info totals. The first write
  // of an element also counts a write element and adds one to slot length - 1 of the per-dimension
  // array. For a first write of a 3-item phrase with startsSequence 1 and endsSequence 0:
  // writeCount 1, perDimension[2] + 1, successor count 1, without-predecessor count 1, start
  // elements + 1.
  auto* e = static_cast<ZetMatrixMediumElement*>(_matrixData[position]);
  ZetMatrixMediumInfo* info = getMatrixMediumInfo();
  e->_value = value;
  e->_writeCount += 1;
  info->incrementNumberOfWriteEvents();
  info->incrementNumberOfWriteCounts();
  if (e->_writeCount == 1) {
    info->incrementNumberOfWriteElements();
    int dims = 0;
    int* perDimension = info->getWriteElementsInDimension(&dims);
    if (perDimension != nullptr && length >= 1 && length <= dims) ++perDimension[length - 1];
  }
  if (!endsSequence) e->_writeCountWithSuccessor += 1;
  if (startsSequence) {
    e->_writeCountWithoutPredecessor += 1;
    if (e->_writeCountWithoutPredecessor == 1) info->incrementNumberOfStartElements();
  }
}

int ZetMatrixMedium::writeMatrixData(int* indexVector, int length, long long value, char startsSequence,
                                     char endsSequence) {
  // Writes from the current matrix's root, starting at depth 0.
  return writeMediumFrom(_currentMatrixID, 0, indexVector, length, value, startsSequence, endsSequence, nullptr);
}

long long ZetMatrixMedium::readMatrixData(int* indexVector, int length, int* existence, int* writeCount,
                                          int* writeCountWithSuccessor, int* writeCountWithoutPredecessor) {
  // The medium counters are zeroed first, so they read 0 when the phrase is absent.
  if (writeCountWithSuccessor) *writeCountWithSuccessor = 0;
  if (writeCountWithoutPredecessor) *writeCountWithoutPredecessor = 0;
  int code = 0;
  const long long value = ZetMatrixBase::readMatrixData(indexVector, length, &code, writeCount);
  if (existence) *existence = code;
  if (code <= 0) return 0;
  // A found element is located through the matrix pointer for this length plus the phrase's last
  // index, so length must be at least 1 here.
  const auto* e = getMediumElement(getMatrixInfo()->getMatrixPtr()[length] + indexVector[length - 1]);
  if (writeCountWithSuccessor) *writeCountWithSuccessor = e->_writeCountWithSuccessor;
  if (writeCountWithoutPredecessor) *writeCountWithoutPredecessor = e->_writeCountWithoutPredecessor;
  return value;
}
