// Life cycle, setters and per-dimension bookkeeping of the medium information record.
#include "zetmatrix/model/ZetMatrixMediumInfo.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "model/kernel_arrays.h"
#include "storage/internal/int_array.h"
#include "zetmatrix/frame/debug.h"
#include "zetmatrix/frame/random.h"

using zet::resizeIntArray;

// Arrays start null so that setMediumDefaults and the later release calls never touch
// indeterminate pointers. The kernel handle is -1 until initMatrixInfo assigns the matrix ID.
ZetMatrixMediumInfo::ZetMatrixMediumInfo()
    : _rulesInDimension(nullptr),
      _uniqueRulesInDimension(nullptr),
      _writeElementsInDimension(nullptr),
      _kernelOriginalSequence(nullptr),
      _kernelPreProcessedSequence(nullptr),
      _updateSequence(nullptr),
      _kernelOriginalSequenceInitialValues(nullptr),
      _kernelCoordinates(0) {
  setMediumDefaults(-1);
  _nameOfUpdateFile[0] = '\0';
}

ZetMatrixMediumInfo::~ZetMatrixMediumInfo() { releaseMediumArrays(); }

// Pointers are nulled after free, so a second release is harmless; free on null does nothing.
void ZetMatrixMediumInfo::releaseMediumArrays() {
  std::free(_rulesInDimension);
  std::free(_uniqueRulesInDimension);
  std::free(_writeElementsInDimension);
  _rulesInDimension = _uniqueRulesInDimension = _writeElementsInDimension = nullptr;
  releaseKernelArrays();
}

void ZetMatrixMediumInfo::releaseKernelArrays() {
  // Kernel rows are freed using the row count recorded at allocation, so _kernelCoordinates must
  // match the arrays until it is reset to 0 here.
  zet::freeKernelArray(_kernelOriginalSequence, _kernelCoordinates);
  zet::freeKernelArray(_kernelPreProcessedSequence, _kernelCoordinates);
  zet::freeKernelArray(_kernelOriginalSequenceInitialValues, _kernelCoordinates);
  _kernelCoordinates = 0;
  std::free(_updateSequence);
  _updateSequence = nullptr;
}

// Restores every medium setting to its default. Code parameters take their fallback through the
// X-macro, and the record is marked unchanged.
void ZetMatrixMediumInfo::setMediumDefaults(int matrixID) {
  _updateIndex = 0;
  _isPhraseMatrix = 0;
  _totalLengthOfAllUpdateSequences = 0;
  _preProcessingType = 0;
  std::memset(_nameOfUpdateFile, 0, sizeof _nameOfUpdateFile);
  _lengthOfUpdateSequence = 0;
  _maxPhraseLengthForUpdateWithSequence = 64;
  _numberOfRuleElements = _numberOfUniqueRuleElements = _numberOfOverDeterminedRules = 0;
  _numberOfStartElements = 0;
  _lengthOfKernelOriginalSequence = _lengthOfKernelPreProcessedSequence = 0;
  _internalLengthOfKernelOriginalSequence = kZetDefaultKernelLength;
  _internalLengthOfKernelPreProcessedSequence = kZetDefaultKernelLength;
  _kernelMatrixHandle = matrixID;
  _useStartOfSequence = _useEndOfSequence = _usePhrasesForUpdateMatrixWithLongANSIText = 1;
  _skillOutputLevel = 256;
  _successorMethod = 3;
  _restartWithTrueStartItem = _enableStopItem = _includeOverdeterminedRules = _isOverDetermined = 1;
  _addUpdateInfo = _addSequenceToUpdateInfo = _addSequenceToUpdateInfoMode = 0;
  _successorRandomValue = kZetRandomSeed;
  _successorRandomType = 1;
  _midiTimeSignatureNom = _midiTimeSignatureDenom = 4;
  _language = _midiSubType = _midiSoundID = 0;
  _midiNoteOnQuantization = _midiDurationQuantization = 16;
  _midiTrackAnalyze = 2;
  _musicStyle = 0;
  std::memset(_midiChannelFilterArray, 0, sizeof _midiChannelFilterArray);
#define ZET_X(Name, member, fallback) member = fallback;
  ZET_MEDIUM_CODE_PARAMETERS(ZET_X)
#undef ZET_X
  _hasBeenChanged = 0;
}

// Resizes the three per-dimension arrays to _internalCurrentDimension, passing an old size of 0,
// and zeroes them, so earlier contents are not kept. It returns false at the first failed resize.
bool ZetMatrixMediumInfo::allocateDimensionStatistics() {
  const int capacity = _internalCurrentDimension;
  for (int32_t** array : {&_rulesInDimension, &_uniqueRulesInDimension, &_writeElementsInDimension}) {
    int32_t* fresh = resizeIntArray(*array, 0, capacity, 0);
    if (fresh == nullptr) return false;
    for (int d = 0; d < capacity; ++d) fresh[d] = 0;
    *array = fresh;
  }
  return true;
}

// Old rows are freed with the old row count before it is replaced. A negative coordinate dimension
// gives 0 rows. The initial-values array uses the original kernel's capacity. It returns false if
// any of the three allocations is null.
bool ZetMatrixMediumInfo::allocateKernelArrays() {
  zet::freeKernelArray(_kernelOriginalSequence, _kernelCoordinates);
  zet::freeKernelArray(_kernelPreProcessedSequence, _kernelCoordinates);
  zet::freeKernelArray(_kernelOriginalSequenceInitialValues, _kernelCoordinates);
  const int c = _coordinateDimension < 0 ? 0 : _coordinateDimension;
  _kernelCoordinates = c;
  _kernelOriginalSequence = zet::newKernelArray(c, _internalLengthOfKernelOriginalSequence);
  _kernelOriginalSequenceInitialValues = zet::newKernelArray(c, _internalLengthOfKernelOriginalSequence);
  _kernelPreProcessedSequence = zet::newKernelArray(c, _internalLengthOfKernelPreProcessedSequence);
  return _kernelOriginalSequence && _kernelOriginalSequenceInitialValues && _kernelPreProcessedSequence;
}

int ZetMatrixMediumInfo::initMatrixInfo(int matrixID) {
  // Reinitialising first deinitialises, with an extra warning when elements have been written.
  if (isInitialized()) {
    dbPrintf(1, "initMatrixInfo: warning: matrixInfo already initialized, reinitializing...\n");
    if (_numberOfWriteElements > 0)
      dbPrintf(0, "initMatrixInfo: warning: reinitializing will erase all information in this matrix...\n");
    deInitMatrixInfo();
  }
  releaseMediumArrays();
  if (ZetMatrixBaseInfo::initMatrixInfo(matrixID) != 1) return 0;
  _updateInfoType = 1;
  setMediumDefaults(matrixID);
  // Allocation follows the base init and the defaults, because it reads _internalCurrentDimension,
  // _coordinateDimension and the default kernel capacities as they stand at that point.
  if (!allocateDimensionStatistics() || !allocateKernelArrays()) {
    dbPrintf(0, "initMatrixInfo: out of memory\n");
    releaseMediumArrays();
    return 0;
  }
  return 1;
}

void ZetMatrixMediumInfo::deInitMatrixInfo() {
  releaseMediumArrays();
  // Every field is marked with -1, except MIDI sound and style (0), the channel filter (all bytes
  // 255) and the first byte of the file name (1).
  _updateIndex = _isPhraseMatrix = _totalLengthOfAllUpdateSequences = _preProcessingType = -1;
  _lengthOfUpdateSequence = _maxPhraseLengthForUpdateWithSequence = -1;
  _numberOfRuleElements = _numberOfUniqueRuleElements = _numberOfOverDeterminedRules = -1;
  _numberOfStartElements = _lengthOfKernelOriginalSequence = _lengthOfKernelPreProcessedSequence = -1;
  _internalLengthOfKernelOriginalSequence = _internalLengthOfKernelPreProcessedSequence = -1;
  _kernelMatrixHandle = _useStartOfSequence = _useEndOfSequence = -1;
  _usePhrasesForUpdateMatrixWithLongANSIText = _skillOutputLevel = _successorMethod = -1;
  _restartWithTrueStartItem = _enableStopItem = _includeOverdeterminedRules = _isOverDetermined = -1;
  _addUpdateInfo = _addSequenceToUpdateInfo = _addSequenceToUpdateInfoMode = -1;
  _successorRandomValue = -1;
  _successorRandomType = _midiTimeSignatureNom = _midiTimeSignatureDenom = _language = _midiSubType = -1;
  _midiNoteOnQuantization = _midiDurationQuantization = _midiTrackAnalyze = -1;
  _midiSoundID = 0;
  _musicStyle = 0;
  std::memset(_midiChannelFilterArray, 255, sizeof _midiChannelFilterArray);
#define ZET_X(Name, member, fallback) member = -1;
  ZET_MEDIUM_CODE_PARAMETERS(ZET_X)
#undef ZET_X
  _hasBeenChanged = -1;
  _nameOfUpdateFile[0] = 1;
  ZetMatrixBaseInfo::deInitMatrixInfo();  // prints the level-8 line
}

// When the base grows the capacity, the three arrays grow from the old capacity so their counts
// survive. A null array is grown from size 0.
int ZetMatrixMediumInfo::checkMatrixDimension(int dimIndex) {
  const int oldCapacity = _internalCurrentDimension;
  if (ZetMatrixBaseInfo::checkMatrixDimension(dimIndex) != 1) return 0;
  const int capacity = _internalCurrentDimension;
  if (capacity == oldCapacity) return 1;
  for (int32_t** array : {&_rulesInDimension, &_uniqueRulesInDimension, &_writeElementsInDimension}) {
    int32_t* grown = resizeIntArray(*array, *array ? oldCapacity : 0, capacity, 0);
    if (grown == nullptr) {
      dbPrintf(0, "checkMatrixDimension: out of memory\n");
      return 0;
    }
    *array = grown;
  }
  return 1;
}

int ZetMatrixMediumInfo::setCoordinateDimension(int value) {
  // An unchanged value with matching kernel rows returns 1 at once. Otherwise the kernel arrays
  // are reallocated and their contents discarded.
  if (value == _coordinateDimension && _kernelCoordinates == value) return 1;
  if (ZetMatrixBaseInfo::setCoordinateDimension(value) != 1) return 0;
  if (!allocateKernelArrays()) {
    dbPrintf(0, "setCoordinateDimension: out of memory\n");
    return 0;
  }
  return 1;
}

// ---- settings with rules ----

int ZetMatrixMediumInfo::setIsPhraseMatrix(int value) {
  if (value == _isPhraseMatrix) return 1;
  if (!isEmpty()) {
    dbPrintf(0, "error: setIsPhraseMatrix can only be set for an empty matrix!\n");
    return 0;
  }
  // The unsigned cast folds negatives into the out-of-range test, so only 0 and 1 pass. Re-setting
  // the current value succeeds even for a non-empty matrix.
  if (static_cast<unsigned>(value) > 1) {
    dbPrintf(0, "error: setIsPhraseMatrix illegal value: %d\n", value);
    return 0;
  }
  _isPhraseMatrix = value;
  return 1;
}

// Any value is accepted, but only while the matrix is empty.
int ZetMatrixMediumInfo::setPreProcessingType(int value) {
  if (value == _preProcessingType) return 1;
  if (!isEmpty()) {
    dbPrintf(0, "error: setPreProcessingType can only be set for an empty matrix!\n");
    return 0;
  }
  _preProcessingType = value;
  return 1;
}

int ZetMatrixMediumInfo::setMaxPhraseLengthForUpdateWithSequence(int value) {
  // Accepts 1 up to _maxDimOfMatrix.
  if (value < 1 || value > _maxDimOfMatrix) {
    dbPrintf(0, "error: setMaxPhraseLength: illegal value; %d\n", value);
    return 0;
  }
  _maxPhraseLengthForUpdateWithSequence = value;
  return 1;
}

int ZetMatrixMediumInfo::setSkillOutputLevel(int value) {
  // Out-of-range values clamp to the maximum phrase length: with a maximum of 64, 100 or -1
  // becomes 64. The return value is that maximum, not the stored level.
  if (value < 0 || value > _maxPhraseLengthForUpdateWithSequence) value = _maxPhraseLengthForUpdateWithSequence;
  _skillOutputLevel = value;
  return _maxPhraseLengthForUpdateWithSequence;
}

int ZetMatrixMediumInfo::setSucessorMethod(int value) {
  // Values 1 to 3 are kept; anything else becomes 3.
  _successorMethod = (value >= 1 && value <= 3) ? value : 3;
  return _successorMethod;
}

int ZetMatrixMediumInfo::_setIsOverDetermined(int value) {
  if (static_cast<unsigned>(value) > 1) {
    dbPrintf(0, "error: _isOverDetermined: illegal value; %d\n", value);
    return 0;
  }
  _isOverDetermined = value;
  return 1;
}

// Each learning flag accepts only 0 or 1. A change on a non-empty matrix is warned about but still
// applied.
#define ZET_X(Name, member)                                                                   \
  int ZetMatrixMediumInfo::set##Name(int value) {                                             \
    if (static_cast<unsigned>(value) > 1) {                                                   \
      dbPrintf(0, "error: set" #Name " illegal value: %d\n", value);                          \
      return 0;                                                                               \
    }                                                                                         \
    if (value != member && !isEmpty())                                                        \
      dbPrintf(0, "warning: set" #Name " with new value applied to an non-empty matrix!\n"); \
    member = value;                                                                           \
    return 1;                                                                                 \
  }
ZET_MEDIUM_LEARNING_FLAGS(ZET_X)
#undef ZET_X

#define ZET_X(Name, member, message)                               \
  int ZetMatrixMediumInfo::set##Name(int value) {                  \
    if (static_cast<unsigned>(value) > 1) {                        \
      dbPrintf(0, "error: " message ": illegal value; %d\n", value); \
      return 0;                                                    \
    }                                                              \
    member = value;                                                \
    return 1;                                                      \
  }
ZET_MEDIUM_FLAG_SETTINGS(ZET_X)
#undef ZET_X

#define ZET_X(Name, member, fallback)                                               \
  int ZetMatrixMediumInfo::set##Name(int value) {                                   \
    if (value == member) return 1;                                                  \
    if (!isEmpty()) {                                                               \
      dbPrintf(0, "error: set" #Name " can only be set for an empty matrix!\n");    \
      return 0;                                                                     \
    }                                                                               \
    member = value;                                                                 \
    return 1;                                                                       \
  }
ZET_MEDIUM_CODE_PARAMETERS(ZET_X)
#undef ZET_X

void ZetMatrixMediumInfo::setNameOfUpdateFile(const char* name) {
  if (name == nullptr) return;
  // Longer names are truncated to kZetNameOfUpdateFileSize - 1 characters, with the terminator
  // forced.
  std::strncpy(_nameOfUpdateFile, name, kZetNameOfUpdateFileSize - 1);
  _nameOfUpdateFile[kZetNameOfUpdateFileSize - 1] = '\0';
}

void ZetMatrixMediumInfo::setMidiChannelFilterArray(const char* flags) {
  // Copies the whole filter array from flags, so flags must hold that many bytes; null is ignored.
  if (flags != nullptr) std::memcpy(_midiChannelFilterArray, flags, sizeof _midiChannelFilterArray);
}

// These setters take ownership: the old array is released with std::free unless it is the same
// pointer, so the new one must come from the malloc family.
void ZetMatrixMediumInfo::setRulesInDimension(int* array) {
  if (array == _rulesInDimension) return;
  std::free(_rulesInDimension);
  _rulesInDimension = array;
}
void ZetMatrixMediumInfo::setUniqueRulesInDimension(int* array) {
  if (array == _uniqueRulesInDimension) return;
  std::free(_uniqueRulesInDimension);
  _uniqueRulesInDimension = array;
}
void ZetMatrixMediumInfo::setWriteElementsInDimension(int* array) {
  if (array == _writeElementsInDimension) return;
  std::free(_writeElementsInDimension);
  _writeElementsInDimension = array;
}

void ZetMatrixMediumInfo::setKernelOriginalSequence(int** sequence) {
  // The old kernel is freed with the current row count, so the replacement must have
  // _kernelCoordinates rows.
  if (sequence == _kernelOriginalSequence) return;
  zet::freeKernelArray(_kernelOriginalSequence, _kernelCoordinates);
  _kernelOriginalSequence = sequence;
}
void ZetMatrixMediumInfo::setKernelPreProcessedSequence(int** sequence) {
  if (sequence == _kernelPreProcessedSequence) return;
  zet::freeKernelArray(_kernelPreProcessedSequence, _kernelCoordinates);
  _kernelPreProcessedSequence = sequence;
}

bool ZetMatrixMediumInfo::growKernelOriginal(int capacity) {
  // Capacity only grows. The original and initial-value arrays grow to the same capacity, which is
  // recorded only after both succeed.
  if (capacity <= _internalLengthOfKernelOriginalSequence) return true;
  if (!zet::growKernelArray(_kernelOriginalSequence, _kernelCoordinates, _internalLengthOfKernelOriginalSequence,
                            capacity) ||
      !zet::growKernelArray(_kernelOriginalSequenceInitialValues, _kernelCoordinates,
                            _internalLengthOfKernelOriginalSequence, capacity))
    return false;
  _internalLengthOfKernelOriginalSequence = capacity;
  return true;
}

bool ZetMatrixMediumInfo::growKernelPreProcessed(int capacity) {
  // Grows the preprocessed kernel only upward, and records the new capacity only on success.
  if (capacity <= _internalLengthOfKernelPreProcessedSequence) return true;
  if (!zet::growKernelArray(_kernelPreProcessedSequence, _kernelCoordinates,
                            _internalLengthOfKernelPreProcessedSequence, capacity))
    return false;
  _internalLengthOfKernelPreProcessedSequence = capacity;
  return true;
}

long long ZetMatrixMediumInfo::getSuccessorRandomValueAndAdvance() {
  // The local state handed to zetNextRandom is written back afterwards, so every call moves the
  // generator on; the value it yields is returned.
  long long state = _successorRandomValue;
  const long long next = zetNextRandom(state);
  _successorRandomValue = state;
  return next;
}
