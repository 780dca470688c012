// Loading a matrix file into a matrix of any level.
//
// The load is staged: the header is read into a scratch header, the information records into new
// records of the matrix's level, the element section into a new block, and everything is checked
// (bounded counts, records of at most the matrix's level, element section covering exactly
// positions 0 ... maximalStack, a block structure the engine can walk). Only then does the matrix
// give up its old block, records and header contents. A refused file therefore leaves the matrix
// as it was, and nothing a file claims is allocated before the file has shown it holds it, except
// the block of the size the header names (bounded by the engine's largest block).
//
// Element records are read at the record level of the last information record read (32, 40 or
// 48 bytes); fields a lower-level record lacks stay 0, so a medium or full matrix reads the files
// of lower levels, and every record is then raised to the matrix's level.
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "file/matrix_file_internal.h"
#include "storage/internal/element_pool.h"
#include "zetmatrix/file/matrix_file.h"
#include "zetmatrix/frame/byte_order.h"
#include "zetmatrix/frame/debug.h"

namespace {

// Level-specific wording of the load's messages.
struct LoadWords {
  const char* elementReader;  // name in the "already occupied" message
  const char* function;       // name in the section messages
  const char* typeRule;       // the accepted info types
};
LoadWords wordsForLevel(int level) {
  if (level == 0) return {"readMatrixBaseElement", "readAndInitMatrixFromDisk()", "0(Basic"};
  if (level == 1) return {"readMatrixMediumElement", "readAndInitMatrixFrmDisk()", "1(Medium) or less)"};
  return {"readMatrixElement", "readAndInitMatrixFrmDisk()", "2(Full) or less)"};
}

// Looks ahead at the fixed part of an information record for values the record reader would
// compute with unchecked (an untouched minimal index is maximalMatrixIndex + 1). Leaves the file
// where it was.
bool recordValuesUsable(FILE* file, int number) {
  const long start = ftell(file);
  int32_t head[11];
  int32_t middle[12];
  bool ok = start >= 0 && zetFreadLong(head, 11, file) == 11;
  const int32_t coordinates = ok ? head[8] : -1;
  ok = ok && coordinates >= 0 && coordinates <= 64 && fseek(file, 4L * coordinates, SEEK_CUR) == 0 &&
       zetFreadLong(middle, 12, file) == 12;
  if (start < 0 || fseek(file, start, SEEK_SET) != 0) return false;
  if (ok && (middle[0] < 0 || middle[0] == INT_MAX)) {
    dbPrintf(0, "readAndInitMatrixFromDisk: matrix no. %d has an illegal maximal matrix index %d\n", number, middle[0]);
    return false;
  }
  return true;  // a record cut short is reported by its reader
}

void deleteRecords(std::vector<ZetMatrixBaseInfo*>& records) {
  for (ZetMatrixBaseInfo* record : records) {
    if (record == nullptr) continue;
    record->deInitMatrixInfo();
    delete record;
  }
  records.clear();
}


}  // namespace

namespace zet::file {

// What a staged load has read; owns it until the matrix takes it over.
struct StagedMatrix {
  std::vector<ZetMatrixBaseInfo*> records;
  ZetMatrixBaseElement** block = nullptr;
  int blockSize = 0;
  int stack = 0;
  zet::ElementPool* pool = nullptr;
  void* region = nullptr;  // the pool region holding the records read in place, if any
  zet::SearchAids aids;
  FILE* updateInfos = nullptr;
  char updateInfosName[256] = {};

  ~StagedMatrix() {
    deleteRecords(records);
    if (block != nullptr) {
      for (int p = 0; p <= stack; ++p)
        if (region == nullptr || !pool->inRegion(block[p])) pool->release(block[p]);
      std::free(block);
    }
    if (region != nullptr) pool->dropRegion(region);
    if (updateInfos != nullptr) {
      fclose(updateInfos);
      std::remove(updateInfosName);
    }
  }
};

}  // namespace zet::file

namespace {

using zet::file::StagedMatrix;

// Refuses header values the structure cannot have. True when usable.
bool headerUsable(ZetMatrixFileHeader& header) {
  const zet::file::MatrixFileLimits& limits = zet::file::matrixFileLimits();
  const int blockSize = header.getMatrixBlockSize();
  const int stack = header.getMaximalStack();
  const int roots = header.getMaxNumberOfMatrices();
  const int used = header.getNumberOfMatrices();
  if (blockSize > limits.maxBlockSize || blockSize > kZetMaximalBlockSize || stack >= blockSize) {
    dbPrintf(0, "readAndInitMatrixFromDisk: illegal block size %d or maximal stack %d\n", blockSize, stack);
    return false;
  }
  if (roots < 1 || roots > limits.maxSubmatrices || roots > stack + 1) {
    dbPrintf(0, "readAndInitMatrixFromDisk: illegal number of submatrices %d\n", roots);
    return false;
  }
  if (used < 1 || used > roots) {
    dbPrintf(0, "readAndInitMatrixFromDisk: illegal number of matrices in use %d (of %d)\n", used, roots);
    return false;
  }
  return true;
}

// ---- the stages of a load; each returns false after its message ----

// Header: read into a scratch header and validated; its bytes are kept so that the matrix's own
// header later reads exactly these.
bool readHeader(FILE* file, ZetMatrixFileHeader& scratch, std::vector<char>& headerBytes) {
  scratch.initFileHeader(-1);
  if (scratch.readFileHeader(file) != 1 || !headerUsable(scratch)) return false;
  const long headerLength = std::ftell(file);
  headerBytes.resize(static_cast<size_t>(headerLength > 0 ? headerLength : 0));
  return headerLength > 0 && std::fseek(file, 0, SEEK_SET) == 0 &&
         std::fread(headerBytes.data(), 1, headerBytes.size(), file) == headerBytes.size();
}

// Information records: one new record of the matrix's level per submatrix in use, each of at most
// that level and of the size it announces. *recordLevel is the level of the last one, which the
// element records are read at.
template <class MakeRecord>
bool readInformationRecords(FILE* file, int used, int level, const LoadWords& words, MakeRecord makeRecord,
                            StagedMatrix& staged, int* recordLevel) {
  for (int k = 0; k < used; ++k) {
    ZetMatrixBaseInfo* record = makeRecord();
    if (record == nullptr) {
      dbPrintf(0, "readAndInitMatrixFromDisk: out of memory\n");
      return false;
    }
    staged.records.push_back(record);
    const long start = std::ftell(file);
    if (!recordValuesUsable(file, k)) return false;
    if (record->readUpdateInfo(file, 0) != 1) {
      dbPrintf(0, "readAndInitMatrixFromDisk: information record of matrix no. %d is invalid or cut short\n", k);
      return false;
    }
    const int type = record->getUpdateInfoType();
    if (type < 0 || type > level) {
      dbPrintf(0, "Error from readAndInitMatrixFromDisk: matrix no. %d is of info type %d (should be %s\n", k, type,
               words.typeRule);
      return false;
    }
    const long size = record->getUpdateInfoSize();
    const long end = std::ftell(file);
    if (size <= 0 || end - start > size || (end - start < size && std::fseek(file, start + size, SEEK_SET) != 0)) {
      dbPrintf(0, "readAndInitMatrixFromDisk: information record of matrix no. %d has a wrong size (%ld)\n", k, size);
      return false;
    }
    if (record->getMatrixID() != k) {
      dbPrintf(0, "readAndInitMatrixFromDisk: information record no. %d names matrix %d, taken as %d\n", k,
               record->getMatrixID(), k);
      record->setMatrixID(k);
    }
    *recordLevel = type;
  }
  return true;
}

// Element section: a new block filled from the file (in place where the file's records have the
// matrix's element size, else widened one by one), with cleared roots where the file has none.
// *section tells where the section ended and how many elements it held; *rootsInFile counts the
// roots the file brought.
bool readElements(FILE* file, int recordLevel, size_t elementSize, zet::ElementPool* pool, const LoadWords& words,
                  int roots, StagedMatrix& staged, long* sectionStart, zet::file::SectionResult* section,
                  int* rootsInFile) {
  staged.block = static_cast<ZetMatrixBaseElement**>(
      std::calloc(static_cast<size_t>(staged.blockSize), sizeof(ZetMatrixBaseElement*)));
  if (staged.block == nullptr) {
    dbPrintf(0, "error from InitMat: Allocation of _matrixData failed _matrixBlockSize too large: %ld!\n",
             static_cast<long>(staged.blockSize));
    return false;
  }
  *sectionStart = std::ftell(file);
  const size_t recordSize = zet::file::recordSizeOfLevel(recordLevel);
  if (!staged.aids.reset(static_cast<size_t>(staged.blockSize))) {
    dbPrintf(0, "readAndInitMatrixFromDisk: out of memory\n");
    return false;
  }
  *section = {zet::file::SectionStatus::kUnavailable, 0, 0, 0};
  if (recordSize == elementSize)
    *section = zet::file::readElementSectionInPlace(file, *sectionStart, staged.block, staged.stack, recordSize, pool,
                                                   &staged.aids, &staged.region);
  if (section->status == zet::file::SectionStatus::kUnavailable)
    *section = zet::file::readElementSection(file, staged.block, staged.stack, recordSize, pool, &staged.aids);
  switch (section->status) {
    case zet::file::SectionStatus::kOk:
      break;
    case zet::file::SectionStatus::kEndOfFile:
      dbPrintf(0, "%s: EOF reached before last element read\n", words.function);
      return false;
    case zet::file::SectionStatus::kRunBeyondStack:
      dbPrintf(0, "%s: imatrix (%d) > _maxinalStack (%d) unexpected\n", words.function, section->position,
               staged.stack);
      return false;
    case zet::file::SectionStatus::kUnavailable:  // the streaming reader never answers this
    case zet::file::SectionStatus::kOutOfMemory:
      dbPrintf(0, "%s: out of memory after %lld elements\n", words.function, section->elementCount);
      return false;
  }
  // Missing roots are put in place cleared, as the factories would have made them.
  *rootsInFile = 0;
  for (int k = 0; k < roots; ++k) {
    if (staged.block[k] != nullptr) {
      ++*rootsInFile;
      continue;
    }
    staged.block[k] = static_cast<ZetMatrixBaseElement*>(pool->allocateFresh());
    if (staged.block[k] == nullptr) {
      dbPrintf(0, "readAndInitMatrixFromDisk: out of memory\n");
      return false;
    }
    staged.aids.note(k, staged.block[k]);
  }
  return true;
}

// Structure check: the staged block is one the engine can walk.
// Structure check: the staged block is one the engine can walk, and the information records
// agree with the elements of their submatrices.
bool checkStructure(const StagedMatrix& staged, int roots, long long occupiedNonRoots, int level, const char* path) {
  char problem[192];
  std::vector<zet::file::SubmatrixCounts> counts;
  if (!zet::file::checkBlockStructure(staged.block, staged.stack, roots, kZetMaxDim, occupiedNonRoots, level, &counts,
                                     problem, sizeof problem)) {
    dbPrintf(0, "readAndInitMatrixFromDisk: the element block of %s is corrupt: %s\n", path, problem);
    return false;
  }
  if (!zet::file::checkRecordsAgainstBlock(staged.records.data(), static_cast<int>(staged.records.size()), level,
                                          counts, problem, sizeof problem)) {
    dbPrintf(0, "readAndInitMatrixFromDisk: the information records of %s are corrupt: %s\n", path, problem);
    return false;
  }
  return true;
}

// Appended update records: copied into a temporary file that the next save appends again.
bool keepAppendedRecords(FILE* file, int offsetToUpdateInfos, long afterElements, StagedMatrix& staged) {
  if (std::fseek(file, 0, SEEK_END) != 0) return false;
  const long fileSize = std::ftell(file);
  if (offsetToUpdateInfos <= 0) {
    if (fileSize > afterElements)
      dbPrintf(0, "readAndInitMatrixFromDisk: %ld bytes after the element section are ignored\n",
               fileSize - afterElements);
    return true;
  }
  dbPrintf(1, "reading appended updateInfos updateinfos\n");
  if (offsetToUpdateInfos < afterElements || offsetToUpdateInfos > fileSize) {
    dbPrintf(0, "readAndInitMatrixFromDisk: appended update records at %d lie outside the file (%ld ... %ld)\n",
             offsetToUpdateInfos, afterElements, fileSize);
    return false;
  }
  if (offsetToUpdateInfos != afterElements) {
    dbPrintf(0, "readAndInitMatrixFromDisk: filePositionAfterMatrix(%u) != _offsetToUpdateInfos(%u): \n",
             static_cast<unsigned>(afterElements), static_cast<unsigned>(offsetToUpdateInfos));
  }
  staged.updateInfos = zet::file::createUpdateInfoFile(staged.updateInfosName, sizeof staged.updateInfosName);
  if (staged.updateInfos == nullptr || std::fseek(file, offsetToUpdateInfos, SEEK_SET) != 0 ||
      !zet::file::copyToEnd(file, staged.updateInfos) || std::fflush(staged.updateInfos) != 0) {
    dbPrintf(0, "readAndInitMatrixFromDisk: the appended update records could not be kept\n");
    return false;
  }
  return true;
}

}  // namespace

int ZetMatrixBase::readAndInitMatrixFromDisk(char* path, int debugLevel) {
  const int level = zet::file::levelOfElementSize(_elementSize);
  if (_matrixFileHeader == nullptr || _elementPool == nullptr || level < 0) {
    dbPrintf(0, "readMatrixFromDisk: the matrix is not initialised\n");
    return -1;
  }
  const LoadWords words = wordsForLevel(level);
  // The debug output keeps the matrix's own device and directory: a file does not choose where
  // the library writes.
  _currentMatrixID = 0;
  setMatrixDebugOn(debugLevel);
  FILE* file = path != nullptr ? std::fopen(path, "rb") : nullptr;
  if (file == nullptr) {
    dbPrintf(0, "readMatrixFromDisk: Could not open matrix file %s for reading!\n", path ? path : "(null)");
    setMatrixDebugOff();
    return -1;
  }
  struct Closer {
    FILE* file;
    ~Closer() { std::fclose(file); }
  } closer{file};
  dbPrintf(1, "readMatrixFromDisk: begin\n");

  ZetMatrixFileHeader scratch;
  std::vector<char> headerBytes;
  if (!readHeader(file, scratch, headerBytes)) return -1;
  const int roots = scratch.getMaxNumberOfMatrices();
  const int used = scratch.getNumberOfMatrices();
  StagedMatrix staged;
  staged.pool = _elementPool;
  staged.stack = scratch.getMaximalStack();
  staged.blockSize = scratch.getMatrixBlockSize();

  int recordLevel = 0;
  if (!readInformationRecords(file, used, level, words, [this] { return newMatrixInfo(); }, staged, &recordLevel))
    return -1;
  long sectionStart = 0;
  zet::file::SectionResult section{};
  int rootsInFile = 0;
  if (!readElements(file, recordLevel, _elementSize, _elementPool, words, roots, staged, &sectionStart, &section,
                    &rootsInFile))
    return -1;
  const long long occupiedNonRoots = section.elementCount - rootsInFile;
  if (!checkStructure(staged, roots, occupiedNonRoots, level, path)) return -1;
  const long afterElements = sectionStart + static_cast<long>(section.bytesConsumed);
  if (!keepAppendedRecords(file, scratch.getOffsetToUpdateInfos(), afterElements, staged)) return -1;
  if (!commitStagedLoad(staged, headerBytes, path, level, roots)) return -1;

  long long totalElements = 0;
  for (int k = 0; k < used; ++k) totalElements += _matrixInfo[k]->getNumberOfMatrixElements();
  if (occupiedNonRoots == totalElements) {
    dbPrintf(1, "readMatrixFromDisk(): elementCount (%d) items read\n", static_cast<int>(occupiedNonRoots));
  } else {
    dbPrintf(0, "%s: elementCount (%d) differs from totalNumberOfElements (%d)!\n", words.function,
             static_cast<int>(occupiedNonRoots), static_cast<int>(totalElements));
  }
  return 1;
}

// Commit: what the take-over needs is made first; only then does the matrix give up its header
// contents, records and block for the staged ones. False (matrix unchanged) when memory runs out.
bool ZetMatrixBase::commitStagedLoad(zet::file::StagedMatrix& staged, const std::vector<char>& headerBytes, char* path,
                                     int level, int roots) {
  // ---- what the take-over needs, made before anything of the matrix changes ----
  // Records of submatrices beyond those in the file: new and empty. (The matrix's own records of
  // those submatrices counted elements that go with its old block, so none is kept.)
  const int oldCount = _infoCount;
  for (int k = static_cast<int>(staged.records.size()); k < roots; ++k) {
    ZetMatrixBaseInfo* record = newMatrixInfo();
    if (record == nullptr || record->initMatrixInfo(k) != 1) {
      delete record;
      dbPrintf(0, "readAndInitMatrixFromDisk: out of memory\n");
      return false;
    }
    if (level > 0 && k >= oldCount)
      dbPrintf(1, "matrix to read contains more submatrices than available, must be expanded\n");
    staged.records.push_back(record);
  }
  auto** infos = static_cast<ZetMatrixBaseInfo**>(std::calloc(static_cast<size_t>(roots), sizeof(ZetMatrixBaseInfo*)));
  auto** entries =
      static_cast<ZetMatrixBaseElement***>(std::calloc(static_cast<size_t>(roots), sizeof(ZetMatrixBaseElement**)));
  if (infos == nullptr || entries == nullptr || !_matrixFileHeader->resizeStopFlags(roots)) {
    std::free(infos);
    std::free(entries);
    dbPrintf(0, "readAndInitMatrixFromDisk: out of memory\n");
    return false;
  }

  // ---- take over ----
  // The header: the matrix's own header reads the very bytes the scratch header validated; the
  // debug device and directory of the matrix stay.
  const int oldStack = getMatrixStackPointer();
  const int oldBlockSize = getMatrixBlockSize();
  const int device = _matrixFileHeader->getMatrixDebugOutputDevice();
  char directory[256];
  std::memcpy(directory, _matrixFileHeader->getMatrixDebugDirectory(), sizeof directory);
  int headerRead = -1;
  {
    // Its warnings were printed when the scratch header read these bytes (quiet on this thread
    // only: other threads' messages go on).
    const zet::QuietMessages quiet;
    // Opened for reading only, so the bytes are not changed.
    FILE* headerCopy = fmemopen(const_cast<char*>(headerBytes.data()), headerBytes.size(), "rb");
    headerRead = headerCopy != nullptr ? _matrixFileHeader->readFileHeader(headerCopy) : -1;
    if (headerCopy != nullptr) std::fclose(headerCopy);
  }
  if (headerRead != 1) {
    std::free(infos);
    std::free(entries);
    dbPrintf(0, "readAndInitMatrixFromDisk: out of memory\n");
    return false;
  }
  _matrixFileHeader->setMatrixDebugOutputDevice(device);
  std::memcpy(_matrixFileHeader->getMatrixDebugDirectory(), directory, sizeof directory);
  _matrixFileHeader->deleteMatrixUpdateInfos();  // they belonged to the previous origin file
  _matrixFileHeader->setMatrixOriginFilename(path);
  _matrixFileHeader->setMatrixDestinationFilename(const_cast<char*>(""));
  // The matrix now holds records of its own level; a later save must say so.
  _matrixFileHeader->setMatrixInfoType(level);
  _matrixFileHeader->setUpdateRecordMaker(
      [](const void* owner) { return static_cast<const ZetMatrixBase*>(owner)->newMatrixInfo(); }, this);
  if (staged.updateInfos != nullptr) {
    // Only the open stream is used from here on: its name goes at once, so that a process killed
    // while it holds the model leaves nothing in the temporary folder (and nothing is removed by
    // a name that might by then be another file's).
    std::remove(staged.updateInfosName);
    _matrixFileHeader->setFpUpdateInfos(staged.updateInfos);
    _matrixFileHeader->setFpUpdateInfosFileName(const_cast<char*>(""));
    staged.updateInfos = nullptr;
  }
  for (int k = 0; k < roots; ++k) _matrixFileHeader->setStopFlag(k, 0);

  // The records.
  for (int k = 0; k < roots; ++k) {
    ZetMatrixBaseInfo* record = staged.records[static_cast<size_t>(k)];
    if (record->getUpdateInfoType() < level) record->setUpdateInfoType(level);
    infos[k] = record;
  }
  staged.records.clear();
  for (int k = 0; k < oldCount && _matrixInfo != nullptr; ++k) {
    if (_matrixInfo[k] == nullptr) continue;
    _matrixInfo[k]->deInitMatrixInfo();
    delete _matrixInfo[k];
  }
  std::free(_matrixInfo);
  _matrixInfo = infos;
  std::free(_matrixDataEntry);
  _matrixDataEntry = entries;
  _infoCount = roots;

  // The block: the old elements go back to the pool.
  if (_matrixData != nullptr) {
    const int last = oldStack < oldBlockSize ? oldStack : oldBlockSize - 1;
    for (int p = 0; p <= last; ++p) _elementPool->release(_matrixData[p]);
    std::free(_matrixData);
  }
  _matrixData = staged.block;
  staged.block = nullptr;
  // No record of an earlier load's region is in use any more.
  _elementPool->dropRegions(staged.region);
  staged.region = nullptr;
  _currentMatrixID = 0;
  repointEntries();
  adoptSearchAids(staged.aids.occupied, staged.aids.parentTags);

  return true;
}
