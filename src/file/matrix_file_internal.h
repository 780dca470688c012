// Internal pieces of the matrix file shared by the save, the load and the update records.
//
// File sections in order: the 2204-byte header, numberOfMatrices information records, the
// element section (block positions 0 ... maximalStack: an occupied position is its element
// record, a maximal run of k empty positions is the single int32 -k), and the appended update
// records when the header's offsetToUpdateInfos is not 0. See src/file/README.md.
// Not thread-safe.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include <vector>

#include "storage/internal/search_aids.h"
#include "zetmatrix/storage/ZetMatrixBase.h"
#include "zetmatrix/storage/ZetMatrixBaseElement.h"

namespace zet {
class ElementPool;
}

namespace zet::file {

// Limits that keep a hostile file from asking for absurd allocations or walks. The defaults
// admit every file this library can write; the fuzz target lowers them so that a run explores
// structure instead of paging memory.
struct MatrixFileLimits {
  int maxBlockSize;         // positions of the element block (the engine never grows beyond it)
  int maxSubmatrices;       // maxNumberOfMatrices of a file
  int maxAppendedRecords;   // appended update records loaded by readMatrixUpdateInfos
  // The in-place load copies the file's pages privately where the system can; off, it reads the
  // section into heap memory instead (the way taken where the page copy is not available).
  bool privatePageCopy;
  // Blocks of at least this many elements are checked by two walks at once.
  long long parallelCheckElements;
  // Sections of at least this many bytes are copied by a second thread while the parse runs.
  size_t backgroundCopyBytes;
};
MatrixFileLimits& matrixFileLimits();

// Matrix level of an element size: 32 bytes basic (0), 40 medium (1), 48 full (2); -1 otherwise.
int levelOfElementSize(size_t elementSize);
// Bytes of one element record written at a record level (0, 1, 2).
inline size_t recordSizeOfLevel(int level) { return 32 + 8 * static_cast<size_t>(level); }

// Writes the element section for positions 0 ... stack of block (which holds at least stack + 1
// positions). Records are the first recordSize bytes of each element. *elementCount receives the
// number of element records written. Returns false on a write error.
bool writeElementSection(FILE* file, ZetMatrixBaseElement* const* block, int stack, size_t recordSize,
                         long long* elementCount);

enum class SectionStatus {
  kOk,
  kEndOfFile,        // the file ended before position stack was reached
  kRunBeyondStack,   // a run of empty positions reaches past position stack
  kOutOfMemory,
  kUnavailable,      // (in place only) the section cannot be taken in place
};
struct SectionResult {
  SectionStatus status;
  int position;             // where reading stopped
  long long elementCount;   // element records read
  long long bytesConsumed;  // bytes of the section read from the file start position
};

// Reads the element section into block (stack + 1 positions, all empty). Each element comes from
// pool (records of elementSize bytes, zero-filled) and receives the first recordSize bytes of its
// record (recordSize <= elementSize). On failure the elements placed so far stay in block; the
// caller releases them. Leaves the file positioned right after the section on success.
SectionResult readElementSection(FILE* file, ZetMatrixBaseElement** block, int stack, size_t recordSize,
                                 zet::ElementPool* pool, zet::SearchAids* aids);

// Reads the element section starting at byte sectionStart of file in place: the section's bytes
// become one region of pool (a private copy of the file's pages) and block points at the records
// where they lie, so no record is copied again. REQUIRES: the file's records have the pool's
// record size. *region receives the region (null when none was made); on failure the caller
// gives it back with pool->dropRegion after emptying block of it. kUnavailable means that the
// section could not be taken in place (no memory for the copy, a misaligned section) and the
// streaming reader is to be used; nothing was placed then.
SectionResult readElementSectionInPlace(FILE* file, long sectionStart, ZetMatrixBaseElement** block, int stack,
                                        size_t recordSize, zet::ElementPool* pool, zet::SearchAids* aids,
                                        void** region);

// Checks that the elements of block form the tree the storage engine relies on: every non-root
// element hangs in the field of exactly one parent reached from a root (0 ... roots - 1), fields
// keep one base and ascending positions with matching back links, no path is deeper than maxDepth,
// and all occupiedNonRoots elements above the roots are reached (none left unreachable). Walks
// iteratively with an explicit stack. Returns true when sound; otherwise writes a short
// description into problem (size bytes).
//
// While it walks, it counts what each submatrix holds (into counts, one entry per root; elements
// are read at the given level: 0 basic, 1 medium or full), so that the information records can be
// held against their elements.
struct SubmatrixCounts {
  long long elements = 0;       // non-root elements
  long long writeElements = 0;  // with a write count above 0
  long long writeCounts = 0;    // the sum of the write counts
  long long endElements = 0;    // written and without a field below
  long long startElements = 0;  // with a start counter above 0 (medium and full)
  int deepest = 0;              // the deepest depth reached (1 for the root's field)
  std::vector<int> low, high;   // per depth (index depth - 1): the smallest and largest index
};
bool checkBlockStructure(ZetMatrixBaseElement* const* block, int stack, int roots, int maxDepth,
                         long long occupiedNonRoots, int level, std::vector<SubmatrixCounts>* counts,
                         char* problem, size_t size);

// Holds each information record against what its submatrix holds: the counters the records keep
// (elements written, write counts, end and start elements), the depth and the index
// bounds per depth, which the self-tests and generation use as loop bounds. Returns true when
// they agree; otherwise writes which record and field disagree into problem (size bytes).
bool checkRecordsAgainstBlock(ZetMatrixBaseInfo* const* records, int used, int level,
                              const std::vector<SubmatrixCounts>& counts, char* problem, size_t size);

// Creates the temporary file that keeps the appended update records of a matrix, opened for
// update in binary mode, and writes its path into name (size bytes). Null after a message when it
// cannot be created.
FILE* createUpdateInfoFile(char* name, size_t size);
// Copies everything from the current position of from to the end onto to. False on an error.
bool copyToEnd(FILE* from, FILE* to);

}  // namespace zet::file
