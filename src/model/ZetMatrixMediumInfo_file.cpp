// File form of the medium information record: the basic record, then (little-endian)
//   4 ints   updateIndex, isPhraseMatrix, totalLengthOfAllUpdateSequences, preProcessingType
//   256 B    nameOfUpdateFile
//   10 ints  lengthOfUpdateSequence ... internalLengthOfKernelPreProcessedSequence
//   9 ints   kernelMatrixHandle ... includeOverdeterminedRules
//   1 int    isOverDetermined                        (files of software version above 88)
//   1 int    addUpdateInfo
//   2 ints   addSequenceToUpdateInfo, ...Mode         (above 104)
//   8 B      successorRandomValue
//   3 ints   successorRandomType, midiTimeSignatureNom, midiTimeSignatureDenom
//   6 ints   midiSubType ... musicStyle
//   16 B     midiChannelFilterArray
//   1 int    language
//   10 ints  ocron and gocron parameters             (above 111)
//   3 x      flag + D ints: rules, unique rules, write elements per dimension
//   2 x      flag + C x L ints: original and preprocessed kernel, coordinate after coordinate
//   flag + U x B bytes: the packed update sequence (only when stored with the sequence)
// The record length in the first field of the basic record is patched at the end.
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "model/kernel_arrays.h"
#include "storage/internal/int_array.h"
#include "storage/internal/record_io.h"
#include "zetmatrix/frame/debug.h"
#include "zetmatrix/frame/random.h"
#include "zetmatrix/model/ZetMatrixMediumInfo.h"

using zet::readInt;
using zet::readInts;
using zet::writeInt;
using zet::writeInts;

namespace {
// Kernel lengths beyond this are taken as damage (a kernel never grows past the longest phrase).
constexpr int kMaxKernelLength = 1 << 20;
// Stored kernel capacities are honoured up to this many items per coordinate (beyond that the
// reader allocates what the stored kernel needs).
constexpr int kMaxHonouredKernelCapacity = 1 << 16;

long remainingBytes(FILE* file) {
  const long here = ftell(file);
  if (here < 0 || fseek(file, 0, SEEK_END) != 0) return -1;
  const long end = ftell(file);
  if (fseek(file, here, SEEK_SET) != 0) return -1;
  return end - here;
}

bool writeBytes(FILE* file, const void* bytes, size_t count) { return fwrite(bytes, 1, count, file) == count; }
bool readBytes(FILE* file, void* bytes, size_t count) { return fread(bytes, 1, count, file) == count; }
}  // namespace

int ZetMatrixMediumInfo::writeUpdateInfo(FILE* file, int withSequence) {
  if (file == nullptr) return -1;
  const long start = ftell(file);
  if (ZetMatrixBaseInfo::writeUpdateInfo(file, withSequence) != 1) return -1;
  const int32_t first[4] = {_updateIndex, _isPhraseMatrix, _totalLengthOfAllUpdateSequences, _preProcessingType};
  bool ok = writeInts(file, first, 4) && writeBytes(file, _nameOfUpdateFile, kZetNameOfUpdateFileSize);
  const int32_t lengths[10] = {_lengthOfUpdateSequence,       _maxPhraseLengthForUpdateWithSequence,
                               _numberOfRuleElements,         _numberOfUniqueRuleElements,
                               _numberOfOverDeterminedRules,  _numberOfStartElements,
                               _lengthOfKernelOriginalSequence, _lengthOfKernelPreProcessedSequence,
                               _internalLengthOfKernelOriginalSequence, _internalLengthOfKernelPreProcessedSequence};
  const int32_t generation[9] = {_kernelMatrixHandle, _useStartOfSequence, _useEndOfSequence,
                                 _usePhrasesForUpdateMatrixWithLongANSIText, _skillOutputLevel, _successorMethod,
                                 _restartWithTrueStartItem, _enableStopItem, _includeOverdeterminedRules};
  const int32_t updateFlags[4] = {_isOverDetermined, _addUpdateInfo, _addSequenceToUpdateInfo,
                                  _addSequenceToUpdateInfoMode};
  const int32_t timing[3] = {_successorRandomType, _midiTimeSignatureNom, _midiTimeSignatureDenom};
  const int32_t midi[6] = {_midiSubType, _midiSoundID, _midiNoteOnQuantization, _midiDurationQuantization,
                           _midiTrackAnalyze, _musicStyle};
  const int32_t codes[10] = {
#define ZET_X(Name, member, fallback) member,
      ZET_MEDIUM_CODE_PARAMETERS(ZET_X)
#undef ZET_X
  };
  ok = ok && writeInts(file, lengths, 10) && writeInts(file, generation, 9) && writeInts(file, updateFlags, 4) &&
       zet::writeLongLong(file, _successorRandomValue) && writeInts(file, timing, 3) && writeInts(file, midi, 6) &&
       writeBytes(file, _midiChannelFilterArray, 16) && writeInt(file, _language) && writeInts(file, codes, 10);
  for (int32_t* array : {_rulesInDimension, _uniqueRulesInDimension, _writeElementsInDimension}) {
    const int32_t flag = (_currentDimension > 0 && array != nullptr) ? 1 : 0;
    ok = ok && writeInt(file, flag);
    if (ok && flag) ok = writeInts(file, array, static_cast<size_t>(_currentDimension));
  }
  const int coordinates = _kernelCoordinates;
  for (int part = 0; part < 2; ++part) {
    int32_t** kernel = part == 0 ? _kernelOriginalSequence : _kernelPreProcessedSequence;
    const int length = part == 0 ? _lengthOfKernelOriginalSequence : _lengthOfKernelPreProcessedSequence;
    const int32_t flag = (length > 0 && coordinates > 0 && kernel != nullptr) ? 1 : 0;
    ok = ok && writeInt(file, flag);
    for (int c = 0; ok && flag && c < coordinates; ++c) ok = writeInts(file, kernel[c], static_cast<size_t>(length));
  }
  const int itemBytes = getBytesPerUpdateItem();
  const int32_t sequenceFlag =
      (withSequence == 1 && _updateSequence != nullptr && _lengthOfUpdateSequence > 0 && itemBytes > 0) ? 1 : 0;
  ok = ok && writeInt(file, sequenceFlag);
  if (ok && sequenceFlag)
    ok = writeBytes(file, _updateSequence, static_cast<size_t>(_lengthOfUpdateSequence) * itemBytes);
  return zet::finishRecord(file, start, _updateInfoSize, ok, _matrixID);
}

int ZetMatrixMediumInfo::readUpdateInfo(FILE* file, int withSequence) {
  if (file == nullptr) return -1;
  if (!prepareRecordForRead()) return -1;
  if (ZetMatrixBaseInfo::readUpdateInfo(file, withSequence) != 1) return -1;
  if (!resetMediumFieldsForRead()) return -1;
  if (_updateInfoType == 0) {
    if (!allocateKernelArrays()) return -1;
    _hasBeenChanged = 0;
    return 1;
  }
  if (!itemSizesUsable() || !readMediumSettings(file) || !readDimensionStatistics(file) || !readKernels(file) ||
      !readUpdateSequence(file, withSequence))
    return -1;
  _hasBeenChanged = 0;
  return 1;
}

bool ZetMatrixMediumInfo::prepareRecordForRead() {
  // A record that was never initialised owns no arrays worth keeping (its pointers are taken as
  // absent); an initialised one keeps them to be resized below.
  if (!isInitialized()) {
    _rulesInDimension = _uniqueRulesInDimension = _writeElementsInDimension = nullptr;
    _kernelOriginalSequence = _kernelPreProcessedSequence = _kernelOriginalSequenceInitialValues = nullptr;
    _updateSequence = nullptr;
    _kernelCoordinates = 0;
  }
  // The kernel arrays are rebuilt for the coordinate dimension read below.
  releaseKernelArrays();
  return true;
}

// The medium fields a file does not hold (or holds only from some version on) start from their
// defaults; the per-dimension statistics are sized for the dimensions the basic record names.
bool ZetMatrixMediumInfo::resetMediumFieldsForRead() {
  setMediumDefaults(_matrixID);
  _maxPhraseLengthForUpdateWithSequence = 0;
  _kernelMatrixHandle = 0;
  _skillOutputLevel = 64;
  _isOverDetermined = 0;
  _addUpdateInfo = _addSequenceToUpdateInfo = _addSequenceToUpdateInfoMode = 0;
  const int capacity = _internalCurrentDimension;
  for (int32_t** array : {&_rulesInDimension, &_uniqueRulesInDimension, &_writeElementsInDimension}) {
    int32_t* fresh = zet::resizeIntArray(*array, 0, capacity, 0);
    if (fresh == nullptr) return false;
    for (int d = 0; d < capacity; ++d) fresh[d] = 0;
    *array = fresh;
  }
  return true;
}

bool ZetMatrixMediumInfo::itemSizesUsable() const {
  // The packed update sequence is walked by these sizes: only the four widths are meaningful.
  for (int c = 0; c < _coordinateDimension; ++c) {
    const int size = _sizeOfCoordinateDimensions[c];
    if (size != 1 && size != -1 && size != 2 && size != -2 && size != 4 && size != -4 && size != 8 && size != -8) {
      dbPrintf(0, "readUpdateInfo: illegal size %d of coordinate %d in record of matrixID %d\n", size, c, _matrixID);
      return false;
    }
  }
  return true;
}

// The settings, counts and kernel lengths, up to the ocron and gocron parameters.
bool ZetMatrixMediumInfo::readMediumSettings(FILE* file) {
  const int version = _softwareVersion;
  int32_t first[4];
  if (!readInts(file, first, 4) || !readBytes(file, _nameOfUpdateFile, kZetNameOfUpdateFileSize)) return false;
  _nameOfUpdateFile[kZetNameOfUpdateFileSize - 1] = '\0';
  if (static_cast<unsigned>(first[1]) > 1) {
    dbPrintf(0, "ReadMatrixInfo:Illegal value for IsPhraseMatrix\n");
    return false;
  }
  _updateIndex = first[0];
  _isPhraseMatrix = first[1];
  _totalLengthOfAllUpdateSequences = first[2];
  _preProcessingType = first[3];
  int32_t lengths[10];
  if (!readInts(file, lengths, 10)) return false;
  _lengthOfUpdateSequence = lengths[0];
  _maxPhraseLengthForUpdateWithSequence = lengths[1];
  _numberOfRuleElements = lengths[2];
  _numberOfUniqueRuleElements = lengths[3];
  _numberOfOverDeterminedRules = lengths[4];
  _numberOfStartElements = lengths[5];
  _lengthOfKernelOriginalSequence = lengths[6];
  _lengthOfKernelPreProcessedSequence = lengths[7];
  _internalLengthOfKernelOriginalSequence = lengths[8];
  _internalLengthOfKernelPreProcessedSequence = lengths[9];
  if (_lengthOfKernelOriginalSequence < 0 || _lengthOfKernelOriginalSequence > kMaxKernelLength ||
      _lengthOfKernelPreProcessedSequence < 0 || _lengthOfKernelPreProcessedSequence > kMaxKernelLength ||
      _internalLengthOfKernelOriginalSequence < 0 || _internalLengthOfKernelOriginalSequence > 2 * kMaxKernelLength ||
      _internalLengthOfKernelPreProcessedSequence < 0 ||
      _internalLengthOfKernelPreProcessedSequence > 2 * kMaxKernelLength || _lengthOfUpdateSequence < 0) {
    dbPrintf(0, "readUpdateInfo: illegal kernel lengths in record of matrixID %d\n", _matrixID);
    return false;
  }
  int32_t generation[9];
  if (!readInts(file, generation, 9)) return false;
  _kernelMatrixHandle = generation[0];
  _useStartOfSequence = generation[1];
  _useEndOfSequence = generation[2];
  _usePhrasesForUpdateMatrixWithLongANSIText = generation[3];
  _skillOutputLevel = generation[4];
  _successorMethod = generation[5];
  _restartWithTrueStartItem = generation[6];
  _enableStopItem = generation[7];
  _includeOverdeterminedRules = generation[8];
  int32_t v = 0;
  if (version > 88) {
    if (!readInt(file, v)) return false;
    _isOverDetermined = v;
  }
  if (!readInt(file, v)) return false;
  _addUpdateInfo = v;
  if (version > 104) {
    int32_t pair[2];
    if (!readInts(file, pair, 2)) return false;
    _addSequenceToUpdateInfo = pair[0];
    _addSequenceToUpdateInfoMode = pair[1];
  }
  int64_t random = 0;
  int32_t timing[3], midi[6];
  if (!zet::readLongLong(file, random) || !readInts(file, timing, 3) || !readInts(file, midi, 6) ||
      !readBytes(file, _midiChannelFilterArray, 16) || !readInt(file, v))
    return false;
  _successorRandomValue = random;
  _successorRandomType = timing[0];
  _midiTimeSignatureNom = timing[1];
  _midiTimeSignatureDenom = timing[2];
  _midiSubType = midi[0];
  _midiSoundID = midi[1];
  _midiNoteOnQuantization = midi[2];
  _midiDurationQuantization = midi[3];
  _midiTrackAnalyze = midi[4];
  _musicStyle = midi[5];
  _language = v;
  if (version > 111) {
    int32_t codes[10];
    if (!readInts(file, codes, 10)) return false;
    int k = 0;
#define ZET_X(Name, member, fallback) member = codes[k++];
    ZET_MEDIUM_CODE_PARAMETERS(ZET_X)
#undef ZET_X
  }
  return true;
}

bool ZetMatrixMediumInfo::readDimensionStatistics(FILE* file) {
  int32_t v = 0;
  for (int32_t* array : {_rulesInDimension, _uniqueRulesInDimension, _writeElementsInDimension}) {
    if (!readInt(file, v) || static_cast<unsigned>(v) > 1) return false;
    if (v == 1 && _currentDimension > 0 && !readInts(file, array, static_cast<size_t>(_currentDimension))) return false;
  }

  return true;
}

// The original and preprocessed kernels, with capacities that keep room to grow but never more
// than a bounded amount beyond what the stored kernel needs.
bool ZetMatrixMediumInfo::readKernels(FILE* file) {
  int32_t v = 0;
  // Capacities keep room to grow (the golden ratio above the stored length).
  const int neededOriginal = static_cast<int>(kZetGrowthFactor * _lengthOfKernelOriginalSequence);
  if (_internalLengthOfKernelOriginalSequence < neededOriginal) {
    dbPrintf(0, "ReadUpdateInfo:_internalLengthOfKernelOriginalSequence < _lengthOfKernelOriginalSequence: %d<->%d\n",
             _internalLengthOfKernelOriginalSequence, _lengthOfKernelOriginalSequence);
    _internalLengthOfKernelOriginalSequence = neededOriginal;
  }
  const int neededPre = static_cast<int>(kZetGrowthFactor * _lengthOfKernelPreProcessedSequence);
  if (_internalLengthOfKernelPreProcessedSequence < neededPre) {
    dbPrintf(0,
             "ReadUpdateInfo:_internalLengthOfKernelPreProcessedSequence < _lengthOfKernelPreProcessedSequence: "
             "%d<->%d\n",
             _internalLengthOfKernelPreProcessedSequence, _lengthOfKernelPreProcessedSequence);
    _internalLengthOfKernelPreProcessedSequence = neededPre;
  }
  if (_internalLengthOfKernelOriginalSequence < 1) _internalLengthOfKernelOriginalSequence = kZetDefaultKernelLength;
  if (_internalLengthOfKernelPreProcessedSequence < 1)
    _internalLengthOfKernelPreProcessedSequence = kZetDefaultKernelLength;
  // Stored kernel values follow in the file: a record claiming more than the file holds is
  // refused before its capacities are allocated.
  const long long kernelBytes = 4LL * (_coordinateDimension > 0 ? _coordinateDimension : 0) *
                                (static_cast<long long>(_lengthOfKernelOriginalSequence) +
                                 _lengthOfKernelPreProcessedSequence);
  const long left = remainingBytes(file);
  if (left < 0 || kernelBytes > left) {
    dbPrintf(0, "readUpdateInfo: kernel sequences of matrixID %d are longer than the file\n", _matrixID);
    return false;
  }
  // A capacity is a memory hint, not data: beyond what the kernel needs, only a bounded amount
  // of it is honoured, so a damaged record cannot ask for gigabytes.
  const int capacityLimit = neededOriginal > kMaxHonouredKernelCapacity ? neededOriginal : kMaxHonouredKernelCapacity;
  if (_internalLengthOfKernelOriginalSequence > capacityLimit) _internalLengthOfKernelOriginalSequence = capacityLimit;
  const int preLimit = neededPre > kMaxHonouredKernelCapacity ? neededPre : kMaxHonouredKernelCapacity;
  if (_internalLengthOfKernelPreProcessedSequence > preLimit) _internalLengthOfKernelPreProcessedSequence = preLimit;
  if (!allocateKernelArrays()) return false;
  const int coordinates = _kernelCoordinates;
  for (int part = 0; part < 2; ++part) {
    int32_t** kernel = part == 0 ? _kernelOriginalSequence : _kernelPreProcessedSequence;
    const int length = part == 0 ? _lengthOfKernelOriginalSequence : _lengthOfKernelPreProcessedSequence;
    if (!readInt(file, v) || static_cast<unsigned>(v) > 1) return false;
    if (v != 1 || coordinates == 0) continue;
    if (remainingBytes(file) < 4L * coordinates * length) return false;
    for (int c = 0; c < coordinates; ++c)
      if (!readInts(file, kernel[c], static_cast<size_t>(length))) return false;
  }
  for (int c = 0; c < coordinates; ++c)
    std::memcpy(_kernelOriginalSequenceInitialValues[c], _kernelOriginalSequence[c],
                sizeof(int32_t) * static_cast<size_t>(_lengthOfKernelOriginalSequence));

  return true;
}

// The packed update sequence, kept only when withSequence is 1 (else skipped).
bool ZetMatrixMediumInfo::readUpdateSequence(FILE* file, int withSequence) {
  int32_t v = 0;
  if (!readInt(file, v) || static_cast<unsigned>(v) > 1) return false;
  if (v == 1) {
    const long long bytes = static_cast<long long>(_lengthOfUpdateSequence) * getBytesPerUpdateItem();
    const long left = remainingBytes(file);
    if (bytes <= 0 || left < 0 || bytes > left) {
      dbPrintf(0, "readUpdateInfo: update sequence of matrixID %d is longer than the file\n", _matrixID);
      return false;
    }
    if (withSequence == 1) {
      _updateSequence = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(bytes)));
      if (_updateSequence == nullptr || !readBytes(file, _updateSequence, static_cast<size_t>(bytes))) return false;
    } else if (fseek(file, static_cast<long>(bytes), SEEK_CUR) != 0) {
      return false;
    }
  }
  return true;
}
