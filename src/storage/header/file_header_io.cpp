// ZetMatrixFileHeader: the 2204-byte file form, its validation and the printout.
//
// Layout (little-endian, packed): 0 fileType[8], 8 description[504], 512 lastSoftwareVersion,
// 516 is64BitMatrix, 520 maxNumberOfMatrices, 524 numberOfMatrices, 528 matrixAILevel,
// 532 offsetToUpdateInfos, 536 matrixBlockSize, 540 matrixBlockSizeOld, 544 maximalStack,
// 548 numberOfMatrixUpdates, 552 numberOfAppendedUpdates (from version 105), 556 debugOutputDevice,
// 560 userRandomValue (8), 568 userRandomType, 572 systemRandomValue (8), 580 systemRandomType,
// 584 matrixInfoType (from version 105), 588 debugDirectory[256], 844 originFilename[256],
// 1100 destinationFilename[256], 1356 global parameters, 1780 global symbol parameters.
// Older versions simply lack the marked fields; everything after them moves up.
#include <cstdio>
#include <cstring>

#include "storage/internal/field_io.h"
#include "zetmatrix/file/ZetMatrixFileHeader.h"
#include "zetmatrix/frame/debug.h"

namespace {
// Headers up to this version lack numberOfAppendedUpdates, matrixInfoType and the two
// AddSequence parameters.
constexpr int kLastVersionWithoutInfoType = 104;
// Used only by the warnings of readFileHeader: a file holding or reserving more matrices than this
// still loads.
constexpr int kDefaultNumberOfMatrices = 4;
}  // namespace

// Writes the header at the current file position in the layout above, then the ordinary and the
// symbol global parameter records. Returns the absolute file position of the offsetToUpdateInfos
// field (start plus kZetOffsetOfOffsetToUpdateInfos), or -1 for a null file, a failed ftell or any
// failed write; bytes already written stay in the file.
long ZetMatrixFileHeader::writeFileHeader(FILE* file) {
  if (file == nullptr) {
    dbPrintf(0, "writeFileHeader: no file\n");
    return -1;
  }
  // A failed ftell gives -1 here, but it is only checked after all fields are written, so the
  // header is still written before -1 is returned.
  const long start = ftell(file);
  // The member is restamped even when the write later fails. Every field is written whatever
  // version was read, so a header loaded from an older file is saved in the full current layout.
  _lastSoftwareVersion = kZetMatrixSoftwareVersion;
  zet::file::FieldWriter out(file);
  out.bytes(_fileType, sizeof _fileType);
  out.bytes(_description, sizeof _description);
  out.int32(_lastSoftwareVersion);
  out.int32(_is64BitMatrix);
  out.int32(_maxNumberOfMatrices);
  out.int32(_numberOfMatrices);
  out.int32(_matrixAILevel);
  out.int32(_offsetToUpdateInfos);
  out.int32(_matrixBlockSize);
  out.int32(_matrixBlockSizeOld);
  out.int32(_maximalStack);
  out.int32(_numberOfMatrixUpdates);
  out.int32(_numberOfAppendedUpdates);
  out.int32(_debugOutputDevice);
  out.int64(_userRandomValue);
  out.int32(_userRandomType);
  out.int64(_systemRandomValue);
  out.int32(_systemRandomType);
  out.int32(_matrixInfoType);
  out.bytes(_debugDirectory, sizeof _debugDirectory);
  out.bytes(_originFilename, sizeof _originFilename);
  out.bytes(_destinationFilename, sizeof _destinationFilename);
  // The parameter records write to the file directly, not through out, so their result is tracked
  // separately; && skips the symbol record when the ordinary one fails.
  const bool recordsWritten = writeGlobalMatrixParameters(file) == 1 && writeGlobalSymbolMatrixParameters(file) == 1;
  if (start < 0 || !out.ok() || !recordsWritten) {
    dbPrintf(0, "writeFileHeader: write error, the matrix file header is incomplete\n");
    return -1;
  }
  return start + kZetOffsetOfOffsetToUpdateInfos;
}

int ZetMatrixFileHeader::writeGlobalMatrixParameters(FILE* file) {
  return zetWriteGlobalParameterRecord(&_globalParameters, file);
}
int ZetMatrixFileHeader::writeGlobalSymbolMatrixParameters(FILE* file) {
  return zetWriteGlobalParameterRecord(&_globalSymbolParameters, file);
}
int ZetMatrixFileHeader::readGlobalMatrixParameters(FILE* file) {
  return zetReadGlobalParameterRecord(&_globalParameters, file, _lastSoftwareVersion);
}
int ZetMatrixFileHeader::readGlobalSymbolMatrixParameters(FILE* file) {
  return zetReadGlobalParameterRecord(&_globalSymbolParameters, file, _lastSoftwareVersion);
}

// Reads a header at the current file position into this object and returns 1 when it is usable,
// else -1. All fields are read before any check, so members are overwritten even for a rejected
// file, and a field the file ends before keeps its previous value. Only a successful read closes
// the temporary update-info file.
int ZetMatrixFileHeader::readFileHeader(FILE* file) {
  if (file == nullptr) {
    dbPrintf(0, "ReadFileHeader: no file\n");
    return -1;
  }
  zet::file::FieldReader in(file);
  // The identification is judged on all 8 raw bytes, before the in-memory copy is terminated.
  char fileType[sizeof _fileType] = {};
  in.bytes(fileType, sizeof fileType);
  // in.ok() is false when the 8 bytes did not all arrive, so a truncated first field is never
  // valid.
  const bool fileTypeValid = in.ok() && memcmp(fileType, kZetMatrixFileType, sizeof fileType) == 0;
  if (in.ok()) {
    // The last byte of the copy is overwritten with the terminator, so _fileType can be printed as
    // a string.
    memcpy(_fileType, fileType, sizeof _fileType);
    _fileType[sizeof _fileType - 1] = '\0';
  }
  in.text(_description, sizeof _description);
  in.int32(&_lastSoftwareVersion);
  // For example, version 104 gives false: numberOfAppendedUpdates and matrixInfoType are not read
  // but set to -1, and debugOutputDevice is read from offset 552 instead of 556.
  const bool hasInfoType = _lastSoftwareVersion > kLastVersionWithoutInfoType;
  in.int32(&_is64BitMatrix);
  in.int32(&_maxNumberOfMatrices);
  in.int32(&_numberOfMatrices);
  in.int32(&_matrixAILevel);
  in.int32(&_offsetToUpdateInfos);
  in.int32(&_matrixBlockSize);
  in.int32(&_matrixBlockSizeOld);
  in.int32(&_maximalStack);
  in.int32(&_numberOfMatrixUpdates);
  if (hasInfoType) {
    in.int32(&_numberOfAppendedUpdates);
  } else {
    // -1 marks the field as absent; the appended-updates check below therefore warns for every
    // header older than 105.
    _numberOfAppendedUpdates = -1;
  }
  in.int32(&_debugOutputDevice);
  in.int64(&_userRandomValue);
  in.int32(&_userRandomType);
  in.int64(&_systemRandomValue);
  in.int32(&_systemRandomType);
  if (hasInfoType) {
    in.int32(&_matrixInfoType);
  } else {
    // An out-of-range type makes getMatrixInfoTypeFromFile look for the type in the first
    // information record instead.
    _matrixInfoType = -1;
  }
  in.text(_debugDirectory, sizeof _debugDirectory);
  in.text(_originFilename, sizeof _originFilename);
  in.text(_destinationFilename, sizeof _destinationFilename);
  // The parameter records are read with the version just read, which decides which of their fields
  // the file holds; && skips them once the header fields fell short, and skips the symbol record
  // once the ordinary one failed.
  const bool complete = in.ok() && readGlobalMatrixParameters(file) == 1 && readGlobalSymbolMatrixParameters(file) == 1;

  // The identification is judged first, so a file of another kind reports that even when it is
  // also short.
  if (!fileTypeValid) {
    dbPrintf(0, "ReadFileHeader: this is not a valid matrix file\n");
    return -1;
  }
  // A header cut short cannot describe a matrix; its unread fields would be stale values.
  if (!complete) {
    dbPrintf(0, "ReadFileHeader: this is not a valid matrix file (file too short)\n");
    return -1;
  }
  // Only the value 1 is refused; any other value passes.
  if (_is64BitMatrix == 1) {
    dbPrintf(0, "ReadFileHeader:Cannot read 64Bit version of matrix file\n");
    return -1;
  }
  if (_matrixBlockSize < 1 || _maximalStack < 1) {
    dbPrintf(0, "ReadFileHeader: this is not a valid matrix file (illegal blockSIze or stackSize)\n");
    return -1;
  }
  // The checks from here to the version check only warn; the header stays accepted.
  if (_numberOfMatrices > kDefaultNumberOfMatrices) {
    dbPrintf(0, "ReadFileHeader:Warning: this matrix file contains more matrices than default (%d)\n", _numberOfMatrices);
  }
  if (_maxNumberOfMatrices > kDefaultNumberOfMatrices) {
    dbPrintf(0, "ReadFileHeader:Warning: this matrix file reserves memory for more matrices than default (%d)\n",
             _maxNumberOfMatrices);
  }
  // Levels 0 and 1 pass silently.
  if (_matrixAILevel < 0 || _matrixAILevel > 1) {
    dbPrintf(0, "ReadFileHeader:Warning: this matrix AI level is illegal or higher than this software version allows (%d)\n",
             _matrixAILevel);
  }
  if (_numberOfMatrixUpdates < 1) {
    dbPrintf(0, "ReadFileHeader: illegal number of matrix updates: %d\n", _numberOfMatrixUpdates);
  }
  if (_numberOfAppendedUpdates < 0) {
    dbPrintf(0, "ReadFileHeader: illegal number of appended updates: %d\n", _numberOfAppendedUpdates);
  }
  // Checked after the warnings, so an unreadable old version still prints them before -1 is
  // returned.
  if (_lastSoftwareVersion <= kZetOldestUnreadableVersion) {
    dbPrintf(0, "ReadFileHeader: cannot read matrix file with old format version: %d: %d\n", _lastSoftwareVersion,
             kZetOldestUnreadableVersion);
    return -1;
  }
  // The header now describes another file: the temporary copy of the old origin's appended
  // records is stale. It is closed and removed here, as its name is cleared with it.
  if (_fpUpdateInfos != nullptr) {
    fclose(_fpUpdateInfos);
    if (_fpUpdateInfosFileName[0] != '\0') remove(_fpUpdateInfosFileName);
  }
  // Reached only on success: every -1 above leaves the previous temporary file open and its name
  // set.
  _fpUpdateInfos = nullptr;
  memset(_fpUpdateInfosFileName, 0, sizeof _fpUpdateInfosFileName);
  return 1;
}

// Returns the information type 0 to 2 of the matrix file at path, -1 when neither the header nor
// the first information record gives a legal one, and -2 for a null path or a file that does not
// open. The file is only read, and it is closed on every path after it opened.
int ZetMatrixFileHeader::getMatrixInfoTypeFromFile(char* path) {
  if (path == nullptr) {
    dbPrintf(0, "error getMatrixInfoTypeFromFile: no file name\n");
    return -2;
  }
  FILE* file = fopen(path, "rb");
  if (file == nullptr) {
    dbPrintf(0, "error getMatrixInfoTypeFromFile: cannot open %s\n", path);
    return -2;
  }
  ZetMatrixFileHeader scratch;
  scratch.initFileHeader(-1);
  // The fallback below reads from wherever this leaves the file position, which is just past the
  // header only when the header was read whole.
  scratch.readFileHeader(file);  // its validity does not matter here
  int type = scratch.getMatrixInfoType();
  // Version 105 and later store the type in the header; older ones leave -1 there (see
  // readFileHeader), which lands here.
  if (type < 0 || type > 2) {
    // Old headers lack the type; the first information record carries it after its size and magic number.
    int recordStart[3] = {0, 0, 0};
    const size_t count = zetFreadLong(recordStart, 3, file);
    // The three int32 values are the record's size, its magic number and its type; only the last
    // two are checked.
    if (count == 3 && recordStart[1] == kZetMatrixInfoMagicNumber) {
      if (recordStart[2] >= 0 && recordStart[2] < 3) {
        type = recordStart[2];
      } else {
        dbPrintf(0, "error getMatrixInfoTypeFromFile: illegal matrixInfoTypemagicNumber!\n");
        type = -1;
      }
    } else {
      dbPrintf(0, "error getMatrixInfoTypeFromFile: illegal magicNumber!\n");
      type = -1;
    }
  }
  scratch.deInitFileHeader();
  fclose(file);
  return type;
}

// Prints every header field at debug level 1, then only the ordinary global parameter record (not
// the symbol one), then the temporary update-info file and its name.
void ZetMatrixFileHeader::printMatrixFileHeader() {
  dbPrintf(1, "*************************matrixFileHeader:***************************************\n");
  dbPrintf(1, "fileType: %s\n", _fileType);
  dbPrintf(1, "description: %s\n", _description);
  dbPrintf(1, "last Software Version: %d\n", _lastSoftwareVersion);
  dbPrintf(1, "is64BitMatrix: %d \n", _is64BitMatrix);
  dbPrintf(1, "maximal number of matrices: %d\n", _maxNumberOfMatrices);
  dbPrintf(1, "number of matrices: %d\n", _numberOfMatrices);
  dbPrintf(1, "matrix AI level: %d\n", _matrixAILevel);
  // offsetToUpdateInfos prints as unsigned, so a value above 2^31 - 1 does not show as negative.
  dbPrintf(1, "offsetToUpdateInfos : %u\n", static_cast<unsigned>(_offsetToUpdateInfos));
  dbPrintf(1, "matrixBlockSize: %ld\n", static_cast<long>(_matrixBlockSize));
  dbPrintf(1, "matrixBlockSizeOld: %ld\n", static_cast<long>(_matrixBlockSizeOld));
  dbPrintf(1, "maximalStack: %ld\n", static_cast<long>(_maximalStack));
  dbPrintf(1, "numberMatrixUpdates: %d\n", _numberOfMatrixUpdates);
  dbPrintf(1, "numberAppendedUpdates: %d\n", _numberOfAppendedUpdates);
  dbPrintf(1, "debugOutputDevice: %d\n", _debugOutputDevice);
  // The random states are 64-bit values; they print in full.
  dbPrintf(1, "userRandomValue: %lld\n", _userRandomValue);
  dbPrintf(1, "userRandomType: %d\n", _userRandomType);
  dbPrintf(1, "systemRandomValue: %lld\n", _systemRandomValue);
  dbPrintf(1, "systemRandomType: %d\n", _systemRandomType);
  dbPrintf(1, "matrixInfoType: %d", _matrixInfoType);
  dbPrintf(1, "debugOutputDirectory: %s\n", _debugDirectory);
  dbPrintf(1, "originMatrixFile: %s\n", _originFilename);
  dbPrintf(1, "destinationMatrixFile: %s\n", _destinationFilename);
  dbPrintf(1, "*************************matrix global Parameters:***************************************\n");
  zetPrintGlobalParameterRecord(&_globalParameters);
  dbPrintf(1, "fpUpdateInfos: %p\n", static_cast<void*>(_fpUpdateInfos));
  dbPrintf(1, "fpUpdateInfosFileName: %s\n", _fpUpdateInfosFileName);
  dbPrintf(1, "\n\n");
}
