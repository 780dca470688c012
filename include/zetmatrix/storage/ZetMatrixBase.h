// ZetMatrixBase: the basic matrix level and the storage engine that all three levels share.
//
// A matrix stores integer index vectors as paths of a tree, in one flat block of element
// positions (_matrixData, an array of element pointers). Submatrix k has its root at position k;
// the children of an element form a direct-indexed *field*: the child with index i lies at
// fieldBegin + i, where fieldBegin = (member position - member indexInDimension). Fields of
// different parents interleave; membership is decided by the parent back-pointer. Lookup costs one
// step per dimension. A write whose target position is taken moves the smaller of the two
// competing fields; a full block grows by the golden ratio up to 134217728 positions.
//
// Element records come from a per-matrix pool (records of the level's element size); the block
// holds pointers only, so moving a field moves pointers and copies records.
//
// Invariants (for every occupied non-root position p):
//  1. the parent p + offsetToElementInPrevDimension is occupied;
//  2. siblings are linked in ascending index order, both ways, with matching offsets;
//  3. the parent's offsetToElementInNextDimension leads to the lowest-index member;
//  4. all members of a field share position - indexInDimension;
//  5. no element of a field lies on a root position 0 ... maxNumberOfMatrices - 1.
//
// The medium and full levels derive from this class; they reuse the engine with their larger
// element records (the element size given at construction) and hook into field moves through
// beforeFieldMemberMoves. Every operation works on the current submatrix (_currentMatrixID).
// One matrix is used by one thread at a time; different matrices may be used on different threads
// at once (the debug settings stay process-wide, see zetmatrix/frame/debug.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "zetmatrix/export.h"
#include "zetmatrix/file/ZetMatrixFileHeader.h"
#include "zetmatrix/storage/ZetMatrixBaseElement.h"
#include "zetmatrix/storage/ZetMatrixBaseInfo.h"

namespace zet {
class ElementPool;
}

inline constexpr int kZetMaximalBlockSize = 134217728;
inline constexpr int kZetDefaultBlockSize = 64000;
inline constexpr int kZetMaxDim = 4096;

namespace zet {
// The tag byte of an element hanging from the element at position parent (a multiplicative hash:
// the fields that interleave in one stretch of the block get different tags with high odds).
inline uint8_t parentTagOf(long long parent) {
  return static_cast<uint8_t>((static_cast<uint32_t>(parent) * 0x9E3779B1u) >> 24);
}
}  // namespace zet

namespace zet {
struct FieldMove;  // a field on its way to new positions (the relocation's working state)
}  // namespace zet
namespace zet::file {
struct StagedMatrix;  // a matrix file read and checked, not yet taken over
}  // namespace zet::file

class ZET_EXPORT ZetMatrixBase {
 public:
  // The diagnostics state of dbPrintf (process-wide; the fields of zet::g_diagnostics).
  static int& globalDebugLevel;
  static int& globalDebugOutputDevice;
  static FILE*& fpMatrixErr;

  ZetMatrixBase();
  virtual ~ZetMatrixBase();
  ZetMatrixBase(const ZetMatrixBase&) = delete;
  ZetMatrixBase& operator=(const ZetMatrixBase&) = delete;

  // ---- construction and teardown ----
  // Header defaults, debug settings, a block of 64000 empty positions. 1 success, 0 failure.
  int initMatrix(int debugOutputDevice, int debugLevel, char* debugDirectory);
  // Frees every element and the block and resets the header to its defaults.
  void deInitMatrix();
  // Puts a cleared root element and an initialised info record at every submatrix (used by the
  // factories). 1 success, 0 when memory runs out.
  int createRootsAndInfos(int matrixInfoType);
  // Enlarges the number of submatrices of a matrix whose block holds nothing but roots.
  int setMaxNumberOfMatrices(int count);
  // Re-initialises the current submatrix's info record; its elements stay in the block.
  int makeMatrixEmpty();

  // ---- current submatrix and owned parts ----
  int getCurrentMatrixID() const { return _currentMatrixID; }
  // A value outside 0 ... maxNumberOfMatrices - 1 is ignored without message.
  void setCurrentMatrixID(int id);
  ZetMatrixBaseElement** getMatrixData() const { return _matrixData; }
  ZetMatrixBaseElement** getMatrixDataEntry() const;
  ZetMatrixBaseElement*** getMatrixDataEntryArray() const { return _matrixDataEntry; }
  void setMatrixDataEntryArray(ZetMatrixBaseElement*** entries) { _matrixDataEntry = entries; }
  // (Inline: every write and every learning step asks for it.)
  ZetMatrixBaseInfo* getMatrixInfo() const {
    if (_matrixInfo == nullptr || _currentMatrixID < 0 || _currentMatrixID >= _infoCount) return nullptr;
    return _matrixInfo[_currentMatrixID];
  }
  ZetMatrixBaseInfo** getMatrixInfoArray() const { return _matrixInfo; }
  void setMatrixInfoArray(ZetMatrixBaseInfo** infos) { _matrixInfo = infos; }
  ZetMatrixFileHeader* getMatrixFileHeader() const { return _matrixFileHeader; }
  void setMatrixFileHeader(ZetMatrixFileHeader* header) { _matrixFileHeader = header; }
  // (Inline: the write walk asks for these at every step.)
  int getMatrixBlockSize() const { return _matrixFileHeader ? _matrixFileHeader->getMatrixBlockSize() : 0; }
  // The maximal stack: the highest block position ever occupied (kept in the header). The library's
  // own code calls it by this name; getMatrixStackPointer is its exported name.
  int getMaximalStack() const { return _matrixFileHeader ? _matrixFileHeader->getMaximalStack() : 0; }
  int getMatrixStackPointer() const { return getMaximalStack(); }
  int getMaxNumberOfMatrices() const { return _matrixFileHeader ? _matrixFileHeader->getMaxNumberOfMatrices() : 0; }
  int getDebugLevel() const { return _debugLevel; }

#define ZET_INFO_FORWARD(levels, result, failure, name, params, args) \
  result name params { return getMatrixInfo()->name args; }
#include "zetmatrix/storage/info_forwarding.def"
#undef ZET_INFO_FORWARD

  // Accessors of the file header, and the global parameters (defaults for new submatrices).
#define ZET_HEADER_FORWARD(levels, result, failure, name, params, args) \
  result name params { return _matrixFileHeader->name args; }
#include "zetmatrix/storage/header_forwarding.def"
#undef ZET_HEADER_FORWARD
#define ZET_GLOBAL_PARAMETER_INT(Name, member, Type, ordinaryDefault, symbolDefault, presence)            \
  Type getGlobal##Name() { return _matrixFileHeader->getGlobal##Name(); }                                \
  void setGlobal##Name(Type value) { _matrixFileHeader->setGlobal##Name(value); }                        \
  Type getGlobalSymbol##Name() { return _matrixFileHeader->getGlobalSymbol##Name(); }                    \
  void setGlobalSymbol##Name(Type value) { _matrixFileHeader->setGlobalSymbol##Name(value); }
#define ZET_GLOBAL_PARAMETER_TEXT(Name, member, size)                                                     \
  char* getGlobal##Name() { return _matrixFileHeader->getGlobal##Name(); }                               \
  void setGlobal##Name(char* value) { _matrixFileHeader->setGlobal##Name(value); }                       \
  char* getGlobalSymbol##Name() { return _matrixFileHeader->getGlobalSymbol##Name(); }                   \
  void setGlobalSymbol##Name(char* value) { _matrixFileHeader->setGlobalSymbol##Name(value); }
#define ZET_GLOBAL_PARAMETER_BYTES(Name, member, size) ZET_GLOBAL_PARAMETER_TEXT(Name, member, size)
#include "zetmatrix/file/global_parameter_fields.def"

  int releaseMatrixMemoryReadOnly();
  int setDefaultMatrixPropertiesForRandomReadWrite();
  void showBasicProperties();
  void printMatrixOverallInfo();
  int getNextFreeMatrixID();
  int getHighestOccupiedMatrixID();

  // ---- debug output control ----
  int setMatrixDebugOn(int level);
  void setMatrixDebugOff();
  void setMatrixDebugOutputDevice(int device);
  void setMatrixDebugDirectory(char* path);

  // ---- queries (existence codes: 3 leaf, 2 written and continued, 1 prefix only, 0/-1 absent,
  //      -2 out of range, -3 ... -5 corrupt block) ----
  int existMatrixData(int* indexVector, int length);
  int existMatrixData32(int* values, int count);
  int existMatrixData64(long long* values, int count);
  long long readMatrixData(int* indexVector, int length, int* existence, int* writeCount);
  long long readMatrixData32(int* values, int count, int* existence, int* writeCount);
  long long readMatrixData64(long long* values, int count, int* existence, int* writeCount);
  long long readMatrixElement(int* indexVector, int length, int* existence);
  long long readMatrixElement32(int* values, int count, int* existence);
  long long readMatrixElement64(long long* values, int count, int* existence);
  int getFirstMatrixElementInDimension(int position);
  int getLastMatrixElementInDimension(int position);
  int getNumberOfItemsAndFirstLastElementsInSameDimension(int position, int* first, int* last);
  // Pointer to the parent's position, or null for a root, an empty position or a foreign pointer.
  ZetMatrixBaseElement** getOwner(ZetMatrixBaseElement** position);

  // ---- writing and deleting ----
  int writeMatrixData(int* indexVector, int length, long long value);
  int writeMatrixElement(int* indexVector, int length, long long value);
  int writeMatrixElement32(int* values, int count, long long value);
  int writeMatrixElement64(long long* values, int count, long long value);
  int deleteMatrixElement(int* indexVector, int length, int keepIfContinued);
  int deleteMatrixElement32(int* values, int count, int keepIfContinued);
  int deleteMatrixElement64(long long* values, int count, int keepIfContinued);
  int insertFirstMatrixElementInNewDimension(int position, int index, int parent);
  int insertMatrixElementInExistingDimension(int position, int index, int member);
  int moveFieldToFreePosition(int memorySearchMethod, int* fieldBegin, int* anElement, int numberOfItems,
                              int* firstElement, int* lastElement, int withNewIndex);
  int findNearestFreeMatrixElement(int memorySearchMethod);
  int findIndexOfNearestFreeElement(int start, int* lastFound);
  int findIndexOfNearestFreeElement_OLD(int start);
  int expandMatrixBlock(int requested);
  // Sets the block size (allocating the block when there is none). 1 success, 0 failure.
  int setInitialMatrixBlocksize(int size);
  // The most positions this matrix's block may grow to: kZetMaximalBlockSize unless set lower, so
  // that a host can see how a full model behaves without filling 2^27 positions. Not stored in
  // the matrix file. Set: 1 for 1 ... kZetMaximalBlockSize at or above the current block size,
  // else 0 (unchanged).
  int getBlockSizeLimit() const { return _blockSizeLimit; }
  int setBlockSizeLimit(int limit);

  // ---- handles and navigation ----
  int getMatrixHandleFromElementVector(int* indexVector, int length);
  int getMatrixHandleFromElementVector32(int* values, int count);
  int getMatrixHandleFromElementVector64(long long* values, int count);
  ZetMatrixBaseElement* getMatrixElementFromElementVector(int* indexVector, int length, int* handle);
  ZetMatrixBaseElement* getMatrixElementFromMatrixHandle(int handle);
  int getLengthOfIndexVectorFromMatrixHandle(int handle);
  // New array (release with s_Free) or null with length 0.
  int* getIndexVectorFromMatrixHandle(int handle, int* length);
  // The objex buffer (the info record's temporary memory; overwritten by the next call).
  int* getObjexFromMatrixHandle(int handle);
  int hasMatrixHandleSuccessors(int handle);
  int getNumberOfSuccessorsFromMatrixHandle(int handle);
  // New array of successor handles (release with s_Free) or null with count 0.
  int* getSuccessorHandlesFromMatrixHandle(int handle, int* count);
  int* getSuccessorOcronHandlesFromMatrixHandle(int handle, int option, int* count);

  // ---- matrix file ----
  // Writes header, information records, the used part of the block and the appended update
  // records. 1 written, -1 when the file cannot be written (the previous file stays intact).
  int saveMatrixToDisk(char* path);
  // Loads a matrix file into this freshly built object. 1 read, -1 failed (with a message).
  int readAndInitMatrixFromDisk(char* path, int debugLevel);

#include "zetmatrix/storage/maintenance_methods.inc"

  // ---- memory ----
  void* mMalloc(size_t size);
  void mFree(int* memory);

  // ---- engine access for the levels and the matrix file ----
  // A cleared record of this matrix's element size placed at an empty position (counted in the
  // current submatrix when countIt). Null when the position is out of range, taken, or memory
  // runs out.
  ZetMatrixBaseElement* allocateElementAt(int position, bool countIt);
  // Frees the element at a position (no counters change). Empty positions are ignored.
  void releaseElementAt(int position);
  size_t getElementSize() const { return _elementSize; }
  // Bytes held for elements, the block and its search aids (for memory reports and benchmarks).
  size_t getReservedMemory() const;

 protected:
  // printMatrixOverallInfo with the banner each level prints for records of update info type 0, 1, 2.
  void printOverallInfo(const char* const typeBanners[3]);
  // The element size of the level (32, 40 or 48 bytes) is fixed at construction.
  explicit ZetMatrixBase(size_t elementSize);
  // The level's information record type.
  virtual ZetMatrixBaseInfo* newMatrixInfo() const;
  // Called for every member of a field just before it moves by offset (full level: downlinks).
  virtual void beforeFieldMemberMoves(int position, int offset);

  // Walks the vector down from the current root, creating what is missing. On success *last is
  // the position of the vector's element. Shared by the writes of all levels.
  bool writePath(int* indexVector, int length, int* last);
  // The same walk begun below an element already reached: `start` is the position of the element
  // of indexVector[0 ... startDepth - 1] (the current root when startDepth is 0). Lets a level
  // that writes a phrase right after its prefix skip the walk down to the prefix; the writes and
  // moves are those of writePath.
  bool writePathFrom(int start, int startDepth, int* indexVector, int length, int* last);
  // The steps of writePathFrom: the checks before the walk; one step from the element at *position
  // to its member v, created when missing (*position becomes the member's); and the placement of a
  // new member v of the field whose first member is at first, moving a field out of the way or
  // growing the block where it must.
  ZET_INLINE_STEP bool writeWalkAllowed(ZetMatrixBaseInfo* info, int start, int startDepth, const int* indexVector,
                                     int length);
  ZET_INLINE_STEP bool stepDownCreating(int method, int v, int* position);
  ZET_INLINE_STEP bool insertIntoField(int method, int v, int first, int fieldBegin, long long target, int* position);
  // The existence walk for the `count` values below the element at `start` (the element of a
  // vector's first values, or the current root): the codes of existMatrixData. fieldBegins, when
  // given, receives the first position of each field passed, one entry per value. On a code of 1
  // or more *reached is the position of the final element. Shared by existMatrixData and the
  // learning pass, which continues a phrase from the element of its prefix.
  // Defined in src/storage/internal/exist_walk.h, which its callers include.
  ZET_INTERNAL inline int existBelow(int start, const int* values, int count, int* fieldBegins, int* reached);
  // Validates a handle for read access: inside the block and at most the maximal stack.
  bool isValidPosition(int position) const {
    return _matrixData != nullptr && position >= 0 && position < getMatrixBlockSize() && position <= getMaximalStack();
  }
  // Expands 32/64-bit values into plain indices by the current maximal matrix index.
  int* expand32(const int* values, int count);
  int* expand64(const long long* values, int count);
  void repointEntries();
  // The nearest member below position of the field of parent that starts at first (-1 when the
  // chain is corrupt). REQUIRES: first < position.
  int findPredecessorInField(int first, int parent, int position);
  // Counts the fields holding own and other in lockstep until the smaller one is complete. When
  // *nOther < *nOwn the other field's count and ends are exact (and the own count only says
  // "larger"); otherwise the own field's count and ends are exact. False on a corrupt chain.
  bool compareFieldSizes(int own, int other, int* nOwn, int* ownFirst, int* ownLast, int* nOther, int* otherFirst,
                         int* otherLast);
  // Moves a field whose members passed the placement test by offset and relinks it; returns offset.
  // The stages of moveFieldToFreePosition: the field's member positions; whether the field (and the
  // new index) fits at an offset; the bounded search for a nearby offset; and the placement just
  // below or above the maximal stack that a crowded region falls back to.
  enum class NearbySearch { kFound, kCrowded, kFailed };
  ZET_INTERNAL bool collectFieldMembers(int first, int numberOfItems, std::vector<int>& members);
  ZET_INLINE_STEP bool isOwnOrFree(const zet::FieldMove& move, long long position) const;
  ZET_INTERNAL bool fieldFitsAt(const zet::FieldMove& move, long long offset) const;
  ZET_INLINE_STEP NearbySearch findNearbyOffset(int memorySearchMethod, const zet::FieldMove& move, int numberOfItems,
                                             int* fieldBegin, long long* offset);
  ZET_INTERNAL long long offsetAboveMaximalStack(const zet::FieldMove& move, int* fieldBegin);
  int relocateField(int first, int last, int numberOfItems, int offset, int* fieldBegin, int* anElement,
                    int* firstElement, int* lastElement, int withNewIndex);
  // Every change of a block position goes through these two, which keep the occupancy summary of
  // the free-position search up to date.
  void place(int position, ZetMatrixBaseElement* element) {
    _matrixData[position] = element;
    const size_t word = static_cast<size_t>(position) >> 6;
    if (word >= _occupiedBits.size()) return;
    const uint64_t bit = uint64_t{1} << (position & 63);
    if ((_occupiedBits[word] & bit) != 0) return;
    _occupiedBits[word] |= bit;
    ++_occupiedPerGroup[word >> kWordsPerGroupShift];
  }
  // Empties a position whose record has moved elsewhere or been released.
  void vacate(int position) {
    _matrixData[position] = nullptr;
    if (position < _lowestFreeCandidate) _lowestFreeCandidate = position;
    if (position >= _denseLow && position <= _denseHigh) _denseCenter = -1;
    const size_t word = static_cast<size_t>(position) >> 6;
    if (word >= _occupiedBits.size()) return;
    const uint64_t bit = uint64_t{1} << (position & 63);
    if ((_occupiedBits[word] & bit) == 0) return;
    _occupiedBits[word] &= ~bit;
    --_occupiedPerGroup[word >> kWordsPerGroupShift];
  }
  // Records that an element at position hangs from parent (its tag byte, see _parentTags).
  void tagParent(long long position, long long parent) {
    if (static_cast<size_t>(position) < _parentTags.size()) _parentTags[static_cast<size_t>(position)] = zet::parentTagOf(parent);
  }
  // Recounts the occupancy bitmap and the parent tags from the block (after the block was filled
  // by other means than place() and the inserts).
  void rebuildOccupancySummary();
  void resizeOccupancySummary();
  // Takes over aids built for the whole block (the vectors receive the old ones).
  void adoptSearchAids(std::vector<uint64_t>& occupied, std::vector<uint8_t>& parentTags);
  // Position of the parent, -1 for a root or an empty position.
  int parentOf(int position) const {
    const ZetMatrixBaseElement* e = _matrixData[position];
    if (e == nullptr || e->_offsetToElementInPrevDimension == 0) return -1;
    return position + e->_offsetToElementInPrevDimension;
  }
  // The nearest empty position above position (below end; end when there is none), and below it
  // (at or above lowest; -1 when there is none), 64 positions per step of the bitmap.
  int nextEmptyAbove(int position, int end) const;
  int nextEmptyBelow(int position, int lowest) const;
  // The (skip + 1)-th empty position at or above from, or the block size when there is none.
  int findEmptyPosition(int from, int skip) const;

  ZetMatrixFileHeader* _matrixFileHeader;
  ZetMatrixBaseInfo** _matrixInfo;
  ZetMatrixBaseElement** _matrixData;
  ZetMatrixBaseElement*** _matrixDataEntry;
  int _currentMatrixID;
  int _debugLevel;
  int _infoCount;  // entries of _matrixInfo and _matrixDataEntry
  // Every position below this one is occupied (a hint that lets the full scan of the free-position
  // search skip the dense start of the block; lowered whenever a position is vacated).
  int _lowestFreeCandidate;
  size_t _elementSize;
  int _blockSizeLimit = kZetMaximalBlockSize;
  std::vector<int> _moveScratch;  // member positions of the field being moved (reused)
  // One bit per block position, set while the position is occupied: the free-position search
  // reads 64 positions per word instead of one pointer each. Kept exact by place() and vacate();
  // every position it leads to is checked in the block itself all the same.
  std::vector<uint64_t> _occupiedBits;
  // The set bits of each group of 64 bitmap words (4096 positions), kept with the bitmap: the
  // periodic full scan of the free-position search counts empty positions a group at a time where
  // the bitmap's words would cost 64 reads.
  static constexpr int kWordsPerGroupShift = 6;
  std::vector<uint16_t> _occupiedPerGroup;
  void recountOccupiedGroups();
  // One byte per block position: a hash of the position of the element's parent, written when the
  // element joins a field and again when its parent moves. Finding a new member's neighbour in its
  // field scans these bytes, 64 positions per cache line, instead of loading the records of the
  // fields in between. A tag is only a hint: each candidate is checked against its record and the
  // sibling links finish the search, so a stale tag costs time, never a wrong link.
  std::vector<uint8_t> _parentTags;
  // Every position in [_denseLow, _denseHigh] is occupied: the stretch around _denseCenter that the
  // nearest-free search has already scanned (forgotten when one of them is vacated; -1: none).
  int _denseCenter = -1;
  int _denseLow = 0;
  int _denseHigh = -1;
  // Where the free-position search goes on from: the sequential pointer of method 1, the last
  // position found (and the copy the start of methods 0 and 1 is drawn from) and the calls since
  // the last full scan. Each matrix keeps its own, so its layout depends on its own history only,
  // and two matrices can learn on two threads. The positions are raised to the number of roots
  // when used and are never reset, not by a load or makeEmpty either.
  struct FreeSearchPlace {
    int sequentialPointer = 0;
    int lastFoundCopy = 0;
    int lastFound = 0;
    int calls = 0;
  };
  FreeSearchPlace _freeSearch;
  zet::ElementPool* _elementPool;

 private:
  // The last stage of readAndInitMatrixFromDisk: the matrix gives up its header contents, records
  // and block for a load that was read and checked. False, with the matrix unchanged, when memory
  // runs out first.
  bool commitStagedLoad(zet::file::StagedMatrix& staged, const std::vector<char>& headerBytes, char* path, int level,
                        int roots);
};
