// ZetMatrixFileHeader: construction, defaults and the plain accessors.
#include "zetmatrix/file/ZetMatrixFileHeader.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "storage/internal/field_io.h"
#include "zetmatrix/frame/debug.h"
#include "zetmatrix/frame/random.h"
#include "zetmatrix/storage/ZetMatrixBaseInfo.h"

using zet::file::copyText;

namespace {
// Used by initFileHeader both as the maximum number of submatrices and as the initial number of
// stop flags.
constexpr int kDefaultNumberOfMatrices = 4;
// Longest debug directory accepted; the debug file name is appended to it.
constexpr size_t kMaxDebugDirectoryLength = 247;
}  // namespace

// Leaves every pointer null and every buffer zeroed, so the destructor's deInitFileHeader has
// nothing to release. _numberOfAppendedUpdates and _matrixInfoType start at -1 rather than 0. No
// stop flags exist until initFileHeader runs.
ZetMatrixFileHeader::ZetMatrixFileHeader()
    : _fileType{},
      _description{},
      _lastSoftwareVersion(0),
      _is64BitMatrix(0),
      _maxNumberOfMatrices(0),
      _numberOfMatrices(0),
      _matrixAILevel(0),
      _offsetToUpdateInfos(0),
      _matrixBlockSize(0),
      _matrixBlockSizeOld(0),
      _maximalStack(0),
      _numberOfMatrixUpdates(0),
      _numberOfAppendedUpdates(-1),
      _debugOutputDevice(0),
      _userRandomValue(0),
      _userRandomType(0),
      _systemRandomValue(0),
      _systemRandomType(0),
      _matrixInfoType(-1),
      _debugDirectory{},
      _originFilename{},
      _destinationFilename{},
      _globalParameters{},
      _globalSymbolParameters{},
      _fpUpdateInfos(nullptr),
      _fpUpdateInfosFileName{},
      _stopFlags(nullptr),
      _numberOfStopFlags(0),
      _matrixInfos(nullptr),
      _numberOfMatrixInfos(0),
      _updateRecordMaker(nullptr),
      _updateRecordOwner(nullptr) {}

// The owner calls deInitFileHeader first; this only catches what was left behind.
ZetMatrixFileHeader::~ZetMatrixFileHeader() { deInitFileHeader(); }

// Starts with deInitFileHeader, so calling it again closes an open update-info file and frees the
// old stop flags and records before the defaults are set. Since that leaves zero flags,
// resizeStopFlags then allocates 4 fresh flags, all zero.
void ZetMatrixFileHeader::initFileHeader(int matrixInfoType) {
  deInitFileHeader();
  copyText(_fileType, kZetMatrixFileType, sizeof _fileType);
  memset(_description, 0, sizeof _description);
  _lastSoftwareVersion = kZetMatrixSoftwareVersion;
  _is64BitMatrix = 0;
  _maxNumberOfMatrices = kDefaultNumberOfMatrices;
  _numberOfMatrices = 0;
  _matrixAILevel = 0;
  _offsetToUpdateInfos = 0;
  _matrixBlockSize = 0;
  _matrixBlockSizeOld = 0;
  _maximalStack = 0;
  _numberOfMatrixUpdates = 0;
  _numberOfAppendedUpdates = -1;
  _debugOutputDevice = 0;
  // Both random generators start from the same seed and type.
  _userRandomValue = kZetRandomSeed;
  _userRandomType = 1;
  _systemRandomValue = kZetRandomSeed;
  _systemRandomType = 1;
  _matrixInfoType = matrixInfoType;
  memset(_debugDirectory, 0, sizeof _debugDirectory);
  memset(_originFilename, 0, sizeof _originFilename);
  memset(_destinationFilename, 0, sizeof _destinationFilename);
  // The ordinary record is initialised with 0 and the symbol record with 1.
  initGlobalParameters();
  initGlobalSymbolParameters();
  memset(_fpUpdateInfosFileName, 0, sizeof _fpUpdateInfosFileName);
  resizeStopFlags(kDefaultNumberOfMatrices);
}

void ZetMatrixFileHeader::initGlobalParameters() { zetInitGlobalParameterRecord(&_globalParameters, 0); }
void ZetMatrixFileHeader::initGlobalSymbolParameters() { zetInitGlobalParameterRecord(&_globalSymbolParameters, 1); }

// Each pointer is nulled after its release, so a second call, such as the one in the destructor,
// releases nothing more.
void ZetMatrixFileHeader::deInitFileHeader() {
  if (_fpUpdateInfos != nullptr) {
    fclose(_fpUpdateInfos);
    _fpUpdateInfos = nullptr;
  }
  free(_stopFlags);
  _stopFlags = nullptr;
  _numberOfStopFlags = 0;
  deleteMatrixUpdateInfos();
}

// The records of the appended updates that readMatrixUpdateInfoUpdateInfos loaded belong to the
// header; a release or a new load drops them.
void ZetMatrixFileHeader::deleteMatrixUpdateInfos() {
  // _matrixInfos is held untyped; here it is treated as an array of ZetMatrixBaseInfo pointers.
  // Each non-null entry is de-initialised and deleted, and the array itself goes to free. So the
  // array passed to _setMatrixInfos must come from the malloc family, and its records from new.
  auto** records = static_cast<ZetMatrixBaseInfo**>(_matrixInfos);
  for (int k = 0; records != nullptr && k < _numberOfMatrixInfos; ++k) {
    if (records[k] == nullptr) continue;
    records[k]->deInitMatrixInfo();
    delete records[k];
  }
  free(records);
  _matrixInfos = nullptr;
  _numberOfMatrixInfos = 0;
}

// Reports 1 while an update-info file is held open.
int ZetMatrixFileHeader::matrixHasBeenRead() { return _fpUpdateInfos != nullptr ? 1 : 0; }

// ---- identification ----
char* ZetMatrixFileHeader::getFileType() { return _fileType; }
void ZetMatrixFileHeader::setFileType(char* type) { copyText(_fileType, type, sizeof _fileType); }
char* ZetMatrixFileHeader::getMatrixDescription() { return _description; }
void ZetMatrixFileHeader::setMatrixDescription(char* text) { copyText(_description, text, sizeof _description); }
int ZetMatrixFileHeader::getLastSoftwareVersion() { return _lastSoftwareVersion; }
void ZetMatrixFileHeader::setLastSoftwareVersion(int version) { _lastSoftwareVersion = version; }
int ZetMatrixFileHeader::getIs64BitMatrix() { return _is64BitMatrix; }
void ZetMatrixFileHeader::setIs64BitMatrix(int flag) { _is64BitMatrix = flag; }

// ---- submatrices and block ----
void ZetMatrixFileHeader::setMaxNumberOfMatrices(int count) { _maxNumberOfMatrices = count; }
int ZetMatrixFileHeader::getNumberOfMatrices() { return _numberOfMatrices; }

// Example with a maximum of 4 and 2 in use: 3 is accepted, while 1 (smaller), 5 (above the
// maximum) and 0 are all ignored.
void ZetMatrixFileHeader::setNumberOfMatrices(int count) {
  // The number of submatrices in use only grows: records of used submatrices are never dropped.
  if (count >= _numberOfMatrices && count > 0 && count <= _maxNumberOfMatrices) _numberOfMatrices = count;
}

int ZetMatrixFileHeader::getMatrixAILevel() { return _matrixAILevel; }
// Any level other than 0 or 1 is ignored.
void ZetMatrixFileHeader::setMatrixAILevel(int level) {
  if (level == 0 || level == 1) _matrixAILevel = level;
}
int ZetMatrixFileHeader::getOffsetToUpdateInfos() { return _offsetToUpdateInfos; }
void ZetMatrixFileHeader::setOffsetToUpdateInfos(int offset) { _offsetToUpdateInfos = offset; }
void ZetMatrixFileHeader::setMatrixBlockSize(int size) { _matrixBlockSize = size; }
int ZetMatrixFileHeader::getMatrixBlockSizeOld() { return _matrixBlockSizeOld; }
void ZetMatrixFileHeader::setMatrixBlockSizeOld(int size) { _matrixBlockSizeOld = size; }
void ZetMatrixFileHeader::setMaximalStack(int stack) { _maximalStack = stack; }
int ZetMatrixFileHeader::getNumberOfMatrixUpdates() { return _numberOfMatrixUpdates; }
void ZetMatrixFileHeader::incrementNumberOfMatrixUpdates() { ++_numberOfMatrixUpdates; }
void ZetMatrixFileHeader::setNumberOfMatrixUpdates(int count) { _numberOfMatrixUpdates = count; }
int ZetMatrixFileHeader::getNumberOfAppendedUpdates() { return _numberOfAppendedUpdates; }
void ZetMatrixFileHeader::incrementNumberOfAppendedUpdates() { ++_numberOfAppendedUpdates; }
void ZetMatrixFileHeader::setNumberOfAppendedUpdates(int count) { _numberOfAppendedUpdates = count; }
int ZetMatrixFileHeader::getMatrixInfoType() { return _matrixInfoType; }
void ZetMatrixFileHeader::setMatrixInfoType(int type) { _matrixInfoType = type; }

// ---- random generators ----
long long ZetMatrixFileHeader::getUserRandomValue() { return zetNextRandom(_userRandomValue); }
void ZetMatrixFileHeader::setUserRandomValue(long long state) { _userRandomValue = state; }
int ZetMatrixFileHeader::getUserRandomType() { return _userRandomType; }
void ZetMatrixFileHeader::setUserRandomType(int type) { _userRandomType = type; }
// Like the user getter, this returns what zetNextRandom yields for the stored state, not the
// stored state itself.
long long ZetMatrixFileHeader::getSystemRandomValue() { return zetNextRandom(_systemRandomValue); }
void ZetMatrixFileHeader::setSystemRandomValue(long long state) { _systemRandomValue = state; }
int ZetMatrixFileHeader::getSystemRandomType() { return _systemRandomType; }
void ZetMatrixFileHeader::setSystemRandomType(int type) { _systemRandomType = type; }

// ---- debug settings ----
int ZetMatrixFileHeader::getMatrixDebugOutputDevice() { return _debugOutputDevice; }

// Clamps the device: negatives become 0, and anything above 3 becomes 2, not 3 (7 gives 2, 3 stays
// 3). The result is also pushed to the global debug output.
void ZetMatrixFileHeader::setMatrixDebugOutputDevice(int device) {
  if (device < 0) device = 0;
  if (device > 3) device = 2;
  _debugOutputDevice = device;
  zetSetGlobalDebugOutputDevice(device);
}

char* ZetMatrixFileHeader::getMatrixDebugDirectory() { return _debugDirectory; }

void ZetMatrixFileHeader::setMatrixDebugDirectory(char* path) {
  if (path == nullptr) return;
  // strnlen stops one past the limit, so the scan never runs past 248 characters. An empty or
  // overlong path falls back to the default directory.
  const size_t length = strnlen(path, kMaxDebugDirectoryLength + 1);
  if (length == 0 || length > kMaxDebugDirectoryLength) {
    copyText(_debugDirectory, kZetDefaultDebugDirectory, sizeof _debugDirectory);
  } else {
    copyText(_debugDirectory, path, sizeof _debugDirectory);
  }
  // Probe for write access so that a later debug file does not silently go nowhere.
  std::string probe = _debugDirectory;
  // A separator is added only when the directory does not already end in one.
  if (probe.back() != '/') probe += '/';
  probe += kZetDebugDirectoryProbeName;
  // Opening with "w" creates the probe file; after a successful open it is closed and removed.
  FILE* file = fopen(probe.c_str(), "w");
  // The fallback to the default directory is not probed again.
  if (file == nullptr) {
    dbPrintf(0,
             "warning: setDebugDirectory to directory without write access! Current working directory will be "
             "used!\n");
    copyText(_debugDirectory, kZetDefaultDebugDirectory, sizeof _debugDirectory);
    return;
  }
  fclose(file);
  remove(probe.c_str());
}

// ---- file names ----
char* ZetMatrixFileHeader::getMatrixOriginFilename() { return _originFilename; }
void ZetMatrixFileHeader::setMatrixOriginFilename(char* name) { copyText(_originFilename, name, sizeof _originFilename); }
char* ZetMatrixFileHeader::getMatrixDestinationFilename() { return _destinationFilename; }
void ZetMatrixFileHeader::setMatrixDestinationFilename(char* name) {
  copyText(_destinationFilename, name, sizeof _destinationFilename);
}
FILE* ZetMatrixFileHeader::getFpUpdateInfos() { return _fpUpdateInfos; }
// The header closes whatever file is stored here when deInitFileHeader runs.
void ZetMatrixFileHeader::setFpUpdateInfos(FILE* file) { _fpUpdateInfos = file; }
char* ZetMatrixFileHeader::getFpUpdateInfosFileName() { return _fpUpdateInfosFileName; }
void ZetMatrixFileHeader::setFpUpdateInfosFileName(char* name) {
  copyText(_fpUpdateInfosFileName, name, sizeof _fpUpdateInfosFileName);
}

// ---- stop flags ----
int ZetMatrixFileHeader::getStopFlag(int matrixID) {
  // An unknown ID is logged and reads as 0, the same value as a cleared flag.
  if (_stopFlags == nullptr || matrixID < 0 || matrixID >= _numberOfStopFlags) {
    dbPrintf(0, "getStopFlag: illegal matrixID: %d\n", matrixID);
    return 0;
  }
  return _stopFlags[matrixID];
}

void ZetMatrixFileHeader::setStopFlag(int matrixID, int value) {
  // Out-of-range writes are logged and dropped.
  if (_stopFlags == nullptr || matrixID < 0 || matrixID >= _numberOfStopFlags) {
    dbPrintf(0, "setStopFlag: illegal matrixID: %d\n", matrixID);
    return;
  }
  _stopFlags[matrixID] = value;
}

int* ZetMatrixFileHeader::getStopFlags() { return _stopFlags; }
int ZetMatrixFileHeader::getNumberOfStopFlags() { return _numberOfStopFlags; }

// Builds a new zeroed array and copies over the first min(old, new) flags, so growing 4 to 6 keeps
// 4 and adds two zeros, and shrinking 6 to 2 keeps the first 2. If allocation fails, the old flags
// stay and 0 is returned. A count of 0 frees the array.
int ZetMatrixFileHeader::resizeStopFlags(int newCount) {
  if (newCount < 0) {
    dbPrintf(0, "resizeStopFlags: illegal number of flags: %d\n", newCount);
    return 0;
  }
  if (newCount == 0) {
    free(_stopFlags);
    _stopFlags = nullptr;
    _numberOfStopFlags = 0;
    return 1;
  }
  auto* flags = static_cast<int*>(calloc(static_cast<size_t>(newCount), sizeof(int)));
  if (flags == nullptr) {
    dbPrintf(0, "resizeStopFlags: out of memory for %d flags\n", newCount);
    return 0;
  }
  const int kept = newCount < _numberOfStopFlags ? newCount : _numberOfStopFlags;
  if (kept > 0) memcpy(flags, _stopFlags, static_cast<size_t>(kept) * sizeof(int));
  free(_stopFlags);
  _stopFlags = flags;
  _numberOfStopFlags = newCount;
  return 1;
}

// ---- appended update records ----
void* ZetMatrixFileHeader::_getMatrixInfos() { return _matrixInfos; }
int ZetMatrixFileHeader::_getNumberOfMatrixInfos() { return _numberOfMatrixInfos; }
// Takes the array as given; with a null array the count is forced to 0. deleteMatrixUpdateInfos
// later releases the records and the array.
void ZetMatrixFileHeader::_setMatrixInfos(void* records, int count) {
  _matrixInfos = records;
  _numberOfMatrixInfos = records != nullptr ? count : 0;
}

// ---- global parameter records ----
ZetMatrixGlobalParameters* ZetMatrixFileHeader::getGlobalMatrixProperties() { return &_globalParameters; }
ZetMatrixGlobalParameters* ZetMatrixFileHeader::getGlobalSymbolMatrixProperties() { return &_globalSymbolParameters; }

// The .def file included below expands each listed field through one of these macros. Each
// expansion yields a getter and a setter for the ordinary record and another pair for the symbol
// record. The default and presence arguments are not used in these definitions.
#define ZET_GLOBAL_PARAMETER_INT(Name, member, Type, ordinaryDefault, symbolDefault, presence)               \
  Type ZetMatrixFileHeader::getGlobal##Name() { return _globalParameters._##member; }                        \
  void ZetMatrixFileHeader::setGlobal##Name(Type value) { _globalParameters._##member = value; }             \
  Type ZetMatrixFileHeader::getGlobalSymbol##Name() { return _globalSymbolParameters._##member; }            \
  void ZetMatrixFileHeader::setGlobalSymbol##Name(Type value) { _globalSymbolParameters._##member = value; }
// Text fields are copied with copyText bounded by the field's size.
#define ZET_GLOBAL_PARAMETER_TEXT(Name, member, size)                                          \
  char* ZetMatrixFileHeader::getGlobal##Name() { return _globalParameters._##member; }         \
  void ZetMatrixFileHeader::setGlobal##Name(char* value) {                                     \
    copyText(_globalParameters._##member, value, size);                                        \
  }                                                                                            \
  char* ZetMatrixFileHeader::getGlobalSymbol##Name() { return _globalSymbolParameters._##member; } \
  void ZetMatrixFileHeader::setGlobalSymbol##Name(char* value) {                               \
    copyText(_globalSymbolParameters._##member, value, size);                                  \
  }
// Byte fields are copied as exactly size bytes with no terminator handling; a null source leaves
// the field unchanged.
#define ZET_GLOBAL_PARAMETER_BYTES(Name, member, size)                                         \
  char* ZetMatrixFileHeader::getGlobal##Name() { return _globalParameters._##member; }         \
  void ZetMatrixFileHeader::setGlobal##Name(char* value) {                                     \
    if (value != nullptr) memcpy(_globalParameters._##member, value, size);                    \
  }                                                                                            \
  char* ZetMatrixFileHeader::getGlobalSymbol##Name() { return _globalSymbolParameters._##member; } \
  void ZetMatrixFileHeader::setGlobalSymbol##Name(char* value) {                               \
    if (value != nullptr) memcpy(_globalSymbolParameters._##member, value, size);              \
  }
#include "zetmatrix/file/global_parameter_fields.def"
