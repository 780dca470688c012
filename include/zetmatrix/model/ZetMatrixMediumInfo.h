// ZetMatrixMediumInfo: the information record of one submatrix at the medium level.
//
// Adds to the basic record the settings and statistics of the sequence model: the learning
// settings (phrase length, start/end marking, determined phrases), the generation settings
// (successor method, stop items, skill level, the successor random generator), the kernel
// sequence, the MIDI and language properties that select a submatrix, the ocron and gocron
// parameters of the number-code preprocessing, rule statistics per dimension and the recorded
// update sequence.
//
// Invariants of an initialised record:
//  1. The kernel arrays hold coordinateDimension coordinate arrays each (coordinate-major: entry
//     [c][i] is coordinate c of item i); the original kernel and its initial values have
//     internalLengthOfKernelOriginalSequence entries per coordinate, the preprocessed kernel
//     internalLengthOfKernelPreProcessedSequence.
//  2. lengthOfKernelOriginalSequence <= internalLengthOfKernelOriginalSequence and
//     lengthOfKernelPreProcessedSequence <= internalLengthOfKernelPreProcessedSequence.
//  3. The three per-dimension arrays have the base record's internal dimension capacity.
//  4. updateSequence, when present, holds lengthOfUpdateSequence items packed by the sizes of
//     the coordinates (getSizeOfCoordinateDimensions).
// The record owns every array. Not thread-safe.
#pragma once

#include <cstdint>
#include <cstdio>

#include "zetmatrix/export.h"
#include "zetmatrix/storage/ZetMatrixBaseInfo.h"

inline constexpr int kZetDefaultKernelLength = 256;
inline constexpr int kZetNameOfUpdateFileSize = 256;
inline constexpr int kZetNotNote = 127;  // the rest marker in the first coordinate

// The ocron and gocron parameters of a submatrix, in the order of their file fields.
#define ZET_MEDIUM_CODE_PARAMETERS(X) \
  X(OcronType, _ocronType, 4)         \
  X(OcronEndSymbol, _ocronEndSymbol, 10) \
  X(OcronAlgorithm, _ocronAlgorithm, 0)  \
  X(GocronAlgorithm, _gocronAlgorithm, 0) \
  X(GocronNumberBase, _gocronNumberBase, 0) \
  X(GocronASTERISKValue, _gocronASTERISKValue, 0) \
  X(GocronPValue, _gocronPValue, 1)   \
  X(GocronTWOValue, _gocronTWOValue, 2) \
  X(GocronPOWValue, _gocronPOWValue, 3) \
  X(GocronQValue, _gocronQValue, 4)

// Settings stored without checks: (Name, member, type).
#define ZET_MEDIUM_PLAIN_SETTINGS(X)                   \
  X(UpdateIndex, _updateIndex, int)                    \
  X(TotalLengthOfAllUpdateSequences, _totalLengthOfAllUpdateSequences, int) \
  X(LengthOfUpdateSequence, _lengthOfUpdateSequence, int) \
  X(NumberOfRuleElements, _numberOfRuleElements, int)  \
  X(NumberOfUniqueRuleElements, _numberOfUniqueRuleElements, int) \
  X(NumberOfOverDeterminedRules, _numberOfOverDeterminedRules, int) \
  X(NumberOfStartElements, _numberOfStartElements, int) \
  X(LengthOfKernelOriginalSequence, _lengthOfKernelOriginalSequence, int) \
  X(LengthOfKernelPreProcessedSequence, _lengthOfKernelPreProcessedSequence, int) \
  X(KernelMatrixHandle, _kernelMatrixHandle, int)      \
  X(SuccessorRandomValue, _successorRandomValue, long long) \
  X(SuccessorRandomType, _successorRandomType, int)    \
  X(MidiTimeSignatureNom, _midiTimeSignatureNom, int)  \
  X(MidiTimeSignatureDenom, _midiTimeSignatureDenom, int) \
  X(Language, _language, int)                          \
  X(MidiSubType, _midiSubType, int)                    \
  X(MidiSoundID, _midiSoundID, int)                    \
  X(MidiNoteOnQuantization, _midiNoteOnQuantization, int) \
  X(MidiDurationQuantization, _midiDurationQuantization, int) \
  X(MidiTrackAnalyze, _midiTrackAnalyze, int)          \
  X(MusicStyle, _musicStyle, int)

// 0/1 settings refused otherwise (unsigned comparison): (Name, member, message name).
#define ZET_MEDIUM_FLAG_SETTINGS(X)                                  \
  X(AddUpdateInfo, _addUpdateInfo, "setAddUpdateInfo")               \
  X(HasBeenChanged, _hasBeenChanged, "setHasBeenChanged")            \
  X(AddSequenceToUpdateInfo, _addSequenceToUpdateInfo, "setAddSequenceToUpdateInfo") \
  X(AddSequenceToUpdateInfoMode, _addSequenceToUpdateInfoMode, "setAddSequenceToUpdateInfoMode") \
  X(EnableStopItem, _enableStopItem, "setEnableStopItem")            \
  X(IncludeOverdeterminedRules, _includeOverdeterminedRules, "setincludeOverdeterminedRules") \
  X(RestartWithTrueStartItem, _restartWithTrueStartItem, "restartWithTrueStartItem")

// 0/1 learning settings that may change on a non-empty submatrix with a warning.
#define ZET_MEDIUM_LEARNING_FLAGS(X)                     \
  X(UseStartOfSequence, _useStartOfSequence)             \
  X(UseEndOfSequence, _useEndOfSequence)                 \
  X(UsePhrasesForUpdateMatrixWithLongANSIText, _usePhrasesForUpdateMatrixWithLongANSIText)

class ZET_EXPORT ZetMatrixMediumInfo : public ZetMatrixBaseInfo {
 public:
  ZetMatrixMediumInfo();
  ~ZetMatrixMediumInfo() override;

  int initMatrixInfo(int matrixID) override;
  void deInitMatrixInfo() override;
  int checkMatrixDimension(int dimIndex) override;
  // File form: the base record followed by the medium fields (read back by software version).
  // withSequence 1 stores/reads the packed update sequence. 1 success, -1 failure.
  int writeUpdateInfo(FILE* file, int withSequence) override;
  int readUpdateInfo(FILE* file, int withSequence) override;
  void printMatrixInfo() override;
  // Also resizes the kernel arrays to the new number of coordinates (zeroed).
  int setCoordinateDimension(int value) override;

  // ---- settings with rules (1 accepted, 0 refused with a message) ----
  int setIsPhraseMatrix(int value);
  int setPreProcessingType(int value);
  int setMaxPhraseLengthForUpdateWithSequence(int value);
  int setSkillOutputLevel(int value);  // returns maxPhraseLengthForUpdateWithSequence
  int setSucessorMethod(int value);    // returns the stored value
  int _setIsOverDetermined(int value);
#define ZET_X(Name, member) int set##Name(int value); int get##Name() const { return member; }
  ZET_MEDIUM_LEARNING_FLAGS(ZET_X)
#undef ZET_X
#define ZET_X(Name, member, message) int set##Name(int value); int get##Name() const { return member; }
  ZET_MEDIUM_FLAG_SETTINGS(ZET_X)
#undef ZET_X
#define ZET_X(Name, member, fallback) int set##Name(int value); int get##Name() const { return member; }
  ZET_MEDIUM_CODE_PARAMETERS(ZET_X)
#undef ZET_X
#define ZET_X(Name, member, Type) void set##Name(Type value) { member = value; } Type get##Name() const { return member; }
  ZET_MEDIUM_PLAIN_SETTINGS(ZET_X)
#undef ZET_X

  int getIsPhraseMatrix() const { return _isPhraseMatrix; }
  int getPreProcessingType() const { return _preProcessingType; }
  int getMaxPhraseLengthForUpdateWithSequence() const { return _maxPhraseLengthForUpdateWithSequence; }
  int getSkillOutputLevel() const { return _skillOutputLevel; }
  int getSuccessorMethod() const { return _successorMethod; }
  int getIsOverDetermined() const { return _isOverDetermined; }
  char* getNameOfUpdateFile() { return _nameOfUpdateFile; }
  void setNameOfUpdateFile(const char* name);  // keeps at most 255 characters; null ignored
  unsigned char* getMidiChannelFilterArray() { return _midiChannelFilterArray; }
  void setMidiChannelFilterArray(const char* flags);  // copies 16 bytes; null ignored

  void incrementNumberOfStartElements() { ++_numberOfStartElements; }
  void decrementNumberOfStartElements() { --_numberOfStartElements; }
  void incrementNumberOfRuleElements() { ++_numberOfRuleElements; }
  void decrementNumberOfRuleElements() { --_numberOfRuleElements; }
  void incrementNumberOfUniqueRuleElements() { ++_numberOfUniqueRuleElements; }
  void decrementNumberOfUniqueRuleElements() { --_numberOfUniqueRuleElements; }
  void incrementNumberOfOverDeterminedRules() { ++_numberOfOverDeterminedRules; }
  void decrementNumberOfOverDeterminedRules() { --_numberOfOverDeterminedRules; }
  void incrementUpdateIndex() { ++_updateIndex; }

  // Per-dimension statistics: the array (owned by the record) and, in n, the dimension count.
  int* getRulesInDimension(int* n) { if (n) *n = _currentDimension; return _rulesInDimension; }
  int* getUniqueRulesInDimension(int* n) { if (n) *n = _currentDimension; return _uniqueRulesInDimension; }
  int* getWriteElementsInDimension(int* n) { if (n) *n = _currentDimension; return _writeElementsInDimension; }
  // Take ownership of a heap array (malloc) of the internal dimension capacity; the old one is freed.
  void setRulesInDimension(int* array);
  void setUniqueRulesInDimension(int* array);
  void setWriteElementsInDimension(int* array);

  // Kernel arrays (coordinate-major, owned by the record).
  int** getKernelOriginalSequence() { return _kernelOriginalSequence; }
  int** getKernelPreProcessedSequence() { return _kernelPreProcessedSequence; }
  int** getKernelOriginalSequenceInitialValues() { return _kernelOriginalSequenceInitialValues; }
  // Replace the array of coordinate arrays (ownership passes to the record; the old ones are freed).
  // REQUIRES: coordinateDimension arrays of the current capacity, allocated with malloc.
  void setKernelOriginalSequence(int** sequence);
  void setKernelPreProcessedSequence(int** sequence);
  int getInternalLengthOfKernelOriginalSequence() const { return _internalLengthOfKernelOriginalSequence; }
  int getInternalLengthOfKernelPreProcessedSequence() const { return _internalLengthOfKernelPreProcessedSequence; }
  void _setInternalLengthOfKernelOriginalSequence(int n) { _internalLengthOfKernelOriginalSequence = n; }
  void _setInternalLengthOfKernelPreProcessedSequence(int n) { _internalLengthOfKernelPreProcessedSequence = n; }
  // Grows the coordinate arrays of the original kernel and its initial values (or of the
  // preprocessed kernel) to `capacity` entries, keeping their content. False when memory runs out.
  bool growKernelOriginal(int capacity);
  bool growKernelPreProcessed(int capacity);

  // The neutral reset of the kernel (see the generation notes in ZetMatrixMedium.h): returns the
  // new original kernel length.
  int resetKernelSequence(int handle, int mode);
  // New flat arrays (item-major) of the kernel parts; *length = C x L values, *coordDim = C.
  // Null when empty. The caller frees with s_Free.
  int* getKernelOriginalSequenceFlatIndexVector(int* length, int* coordDim);
  int* getKernelOriginalSequenceInitialValuesFlatIndexVector(int* length, int* coordDim);
  int* getKernelPreProcessedSequenceIndexVector(int* length, int* coordDim);
  // New objex vectors (n item pointers followed by the values; one s_Free releases it).
  int* createKernelOriginalSequenceFlatIndexVector(int* length, int* coordDim) {
    return getKernelOriginalSequenceFlatIndexVector(length, coordDim);
  }
  int** createKernelOriginalSequenceObjexVector(int* n, int* coordDim);
  int** createKernelPreprocessedSequenceObjexVector(int* n, int* coordDim);
  int** createKernelOriginalSequenceInitialValuesObjexVector(int* n, int* coordDim);

  // The successor generator: advances the state and returns it.
  long long getSuccessorRandomValueAndAdvance();

  // Records a training sequence (flat, `length` values) packed into the update sequence.
  // 1 success, 0 for an empty sequence or when memory runs out.
  int generateUpdateInfoSequence(int* flat, int length);
  unsigned char* getUpdateSequence() { return _updateSequence; }
  // Bytes of one packed item (sum of the absolute coordinate sizes).
  int getBytesPerUpdateItem() const;

 protected:
  void releaseMediumArrays();
  void releaseKernelArrays();  // the three kernel arrays and the update sequence
  bool allocateKernelArrays();
  bool allocateDimensionStatistics();
  void setMediumDefaults(int matrixID);
  // The stages of readUpdateInfo after the basic record; each false on a record it cannot use.
  bool prepareRecordForRead();
  bool resetMediumFieldsForRead();
  bool itemSizesUsable() const;
  bool readMediumSettings(FILE* file);
  bool readDimensionStatistics(FILE* file);
  bool readKernels(FILE* file);
  bool readUpdateSequence(FILE* file, int withSequence);

  int32_t _updateIndex;
  int32_t _isPhraseMatrix;
  int32_t _totalLengthOfAllUpdateSequences;
  int32_t _preProcessingType;
  char _nameOfUpdateFile[kZetNameOfUpdateFileSize];
  int32_t _lengthOfUpdateSequence;
  int32_t _maxPhraseLengthForUpdateWithSequence;
  int32_t _numberOfRuleElements;
  int32_t _numberOfUniqueRuleElements;
  int32_t _numberOfOverDeterminedRules;
  int32_t _numberOfStartElements;
  int32_t _lengthOfKernelOriginalSequence;
  int32_t _lengthOfKernelPreProcessedSequence;
  int32_t _internalLengthOfKernelOriginalSequence;
  int32_t _internalLengthOfKernelPreProcessedSequence;
  int32_t _kernelMatrixHandle;
  int32_t _useStartOfSequence;
  int32_t _useEndOfSequence;
  int32_t _usePhrasesForUpdateMatrixWithLongANSIText;
  int32_t _skillOutputLevel;
  int32_t _successorMethod;
  int32_t _restartWithTrueStartItem;
  int32_t _enableStopItem;
  int32_t _includeOverdeterminedRules;
  int32_t _isOverDetermined;
  int32_t _addUpdateInfo;
  int32_t _addSequenceToUpdateInfo;
  int32_t _addSequenceToUpdateInfoMode;
  int64_t _successorRandomValue;
  int32_t _successorRandomType;
  int32_t _midiTimeSignatureNom;
  int32_t _midiTimeSignatureDenom;
  int32_t _language;
  int32_t _midiSubType;
  int32_t _midiSoundID;
  int32_t _midiNoteOnQuantization;
  int32_t _midiDurationQuantization;
  int32_t _midiTrackAnalyze;
  int32_t _musicStyle;
  unsigned char _midiChannelFilterArray[16];
  int32_t _ocronType;
  int32_t _ocronEndSymbol;
  int32_t _ocronAlgorithm;
  int32_t _gocronAlgorithm;
  int32_t _gocronNumberBase;
  int32_t _gocronASTERISKValue;
  int32_t _gocronPValue;
  int32_t _gocronTWOValue;
  int32_t _gocronPOWValue;
  int32_t _gocronQValue;
  int32_t* _rulesInDimension;
  int32_t* _uniqueRulesInDimension;
  int32_t* _writeElementsInDimension;
  int32_t** _kernelOriginalSequence;
  int32_t** _kernelPreProcessedSequence;
  unsigned char* _updateSequence;
  int32_t** _kernelOriginalSequenceInitialValues;
  int32_t _hasBeenChanged;
  // Coordinate arrays currently held by each kernel array (follows setCoordinateDimension).
  int32_t _kernelCoordinates;
};
