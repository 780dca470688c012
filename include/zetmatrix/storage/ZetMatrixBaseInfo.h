// ZetMatrixBaseInfo: the information record of one submatrix.
//
// Holds the submatrix's identity, its structural settings (coordinate dimension, large indices,
// maximal index and dimension, memory search method, matrix type), its counters, the range of
// indices seen per dimension and two work arrays of the storage engine (matrixPtr, the field bases
// of the last searched path, and the temporary memory used as objex buffer). The medium and full
// levels derive their records from this one.
//
// Invariants of an initialised record (magic number 43112609):
//  1. minimalIndices and maximalIndices hold internalCurrentDimension entries, matrixPtr one more;
//     entries no write has touched hold maximalMatrixIndex + 1 and -(maximalMatrixIndex + 1).
//  2. currentDimension <= internalCurrentDimension <= maxDimOfMatrix-independent capacity.
//  3. sizeOfCoordinateDimensions holds coordinateDimension entries (at least one).
//  4. "Empty" means numberOfWriteElements == 0 and numberOfMatrixElements == 0.
// Not thread-safe.
#pragma once

#include <cstdint>
#include <cstdio>

#include "zetmatrix/export.h"

inline constexpr int kZetMagicNumber = 43112609;
inline constexpr int kZetSoftwareVersion = 120;
inline constexpr int kZetDefaultMaximalMatrixIndex = 500000;
inline constexpr int kZetDefaultMaxDimOfMatrix = 4096;
inline constexpr int kZetDefaultInternalDimension = 32;
inline constexpr int kZetDefaultTemporaryMemory = 256;
inline constexpr int kZetMaxUpdateInfoSize = 100000;
inline constexpr int kZetGlobalMatrixInfoParametersSize = 688;

class ZET_EXPORT ZetMatrixBaseInfo {
 public:
  ZetMatrixBaseInfo();
  virtual ~ZetMatrixBaseInfo();
  ZetMatrixBaseInfo(const ZetMatrixBaseInfo&) = delete;
  ZetMatrixBaseInfo& operator=(const ZetMatrixBaseInfo&) = delete;

  // Life cycle. initMatrixInfo sets every field to its default and allocates the arrays;
  // deInitMatrixInfo frees them and sets the int fields to -1 (so the magic number is gone).
  virtual int initMatrixInfo(int matrixID);
  virtual void deInitMatrixInfo();
  bool isInitialized() const { return _magicNumber == kZetMagicNumber; }
  bool isEmpty() const { return _numberOfWriteElements == 0 && _numberOfMatrixElements == 0; }

  // File form: returns 1, or -1 on a write error (writeUpdateInfo) or an invalid/short record
  // (readUpdateInfo). The second argument is not used at this level.
  virtual int writeUpdateInfo(FILE* file, int withSequence);
  virtual int readUpdateInfo(FILE* file, int withSequence);
  virtual void printMatrixInfo();

  // Dimension bookkeeping, called by every write for each dimension of the vector.
  virtual int checkMatrixDimension(int dimIndex);
  // checkMatrixDimension without the call where the dimension is there already (every step of a
  // write but the first one into a new depth).
  int ensureMatrixDimension(int dimIndex) {
    return dimIndex >= 0 && dimIndex < _currentDimension && dimIndex < _maxDimOfMatrix ? 1
                                                                                        : checkMatrixDimension(dimIndex);
  }
  int updateMatrixIndexInfo(int dimIndex, int index);
  int updateMatrixIndexInfoAfterDelete(int dimIndex, int index);

  // The 688-byte snapshot record, owned by this record (valid until the next call or release).
  virtual void* getGlobalMatrixInfoParameters();
  void releaseMemoryGlobalMatrixInfoParameters();

  // Setters with rules: 1 accepted, 0 refused (with a message).
  int setAllowLargeIndices(int value);
  // Virtual: a level whose record keeps per-coordinate arrays resizes them here too.
  virtual int setCoordinateDimension(int value);
  int setMaximalMatrixIndex(int value);
  int setMaxDimOfMatrix(int value);
  int setMatrixType(int type);
  int setSizeOfCoordDimension(int index, int size);

  // Plain setters and getters.
  int getUpdateInfoSize() const { return _updateInfoSize; }
  void setUpdateInfoSize(int size) { _updateInfoSize = size; }
  int getMagicNumber() const { return _magicNumber; }
  int getUpdateInfoType() const { return _updateInfoType; }
  void setUpdateInfoType(int type) { _updateInfoType = type; }
  unsigned getTimeStamp() const { return _timeStamp; }
  void setTimeStamp(unsigned stamp) { _timeStamp = stamp; }
  int getSoftwareVersion() const { return _softwareVersion; }
  int getMatrixID() const { return _matrixID; }
  void setMatrixID(int id) { _matrixID = id; }
  int getMatrixType() const { return _matrixType; }
  int getAllowLargeIndices() const { return _allowLargeIndices; }
  int getCoordinateDimension() const { return _coordinateDimension; }
  int getIsFinalized() const { return _isFinalized; }
  void setIsFinalized(int value) { _isFinalized = value; }
  int getMemIsReadOnly() const { return _memIsReadOnly; }
  void setMemIsReadOnly(int value) { _memIsReadOnly = value; }
  int* getSizeOfCoordinateDimensions() const { return _sizeOfCoordinateDimensions; }
  int getSizeOfCoordDimension(int index) const;
  int getMaximalMatrixIndex() const { return _maximalMatrixIndex; }
  int getMaxDimOfMatrix() const { return _maxDimOfMatrix; }
  int getMemorySearchMethod() const { return _memorySearchMethod; }
  void setMemorySearchMethod(int method) { _memorySearchMethod = method; }
  int getCurrentDimension() const { return _currentDimension; }
  void _setCurrentDimension(int dimension) { _currentDimension = dimension; }
  int getInternalCurrentDimension() const { return _internalCurrentDimension; }
  void _setInternalCurrentDimension(int dimension) { _internalCurrentDimension = dimension; }
  int getNumberOfWriteEvents() const { return _numberOfWriteEvents; }
  void setNumberOfWriteEvents(int n) { _numberOfWriteEvents = n; }
  int getNumberOfDeleteEvents() const { return _numberOfDeleteEvents; }
  void setNumberOfDeleteEvents(int n) { _numberOfDeleteEvents = n; }
  int getNumberOfMatrixElements() const { return _numberOfMatrixElements; }
  void setNumberOfMatrixElements(int n) { _numberOfMatrixElements = n; }
  int getNumberOfWriteElements() const { return _numberOfWriteElements; }
  void setNumberOfWriteElements(int n) { _numberOfWriteElements = n; }
  int getNumberOfWriteCounts() const { return _numberOfWriteCounts; }
  void setNumberOfWriteCounts(int n) { _numberOfWriteCounts = n; }
  int getNumberOfEndElements() const { return _numberOfEndElements; }
  void setNumberOfEndElements(int n) { _numberOfEndElements = n; }
  int getInternalLengthOfTemporaryMemory() const { return _internalLengthOfTemporaryMemory; }
  int* getMinimalIndices() const { return _minimalIndices; }
  int* getMaximalIndices() const { return _maximalIndices; }
  void setMinimalIndices(int* indices);  // takes ownership, frees the old array
  void setMaximalIndices(int* indices);  // takes ownership, frees the old array
  int* getMatrixPtr() const { return _matrixPtr; }
  int* getTemporaryMemory() const { return _temporaryMemory; }

  // Counter steps.
  void incrementNumberOfMatrixElements() { ++_numberOfMatrixElements; }
  void decrementNumberOfMatrixElements() { --_numberOfMatrixElements; }
  void incrementNumberOfWriteElements() { ++_numberOfWriteElements; }
  void decrementNumberOfWriteElements() { --_numberOfWriteElements; }
  void incrementNumberOfWriteEvents() { ++_numberOfWriteEvents; }
  void incrementNumberOfDeleteEvents() { ++_numberOfDeleteEvents; }
  void incrementNumberOfWriteCounts() { ++_numberOfWriteCounts; }
  void addToNumberOfWriteCounts(int n) { _numberOfWriteCounts += n; }
  void incrementNumberOfEndElements() { ++_numberOfEndElements; }
  void decrementNumberOfEndElements() { --_numberOfEndElements; }

 protected:
  // Frees the owned arrays and nulls their pointers.
  void releaseArrays();
  // Grows the per-dimension arrays to newCapacity entries (matrixPtr to one more). Returns false
  // when memory runs out; the record is then unchanged.
  bool growDimensionArrays(int newCapacity);
  // Resizes the sizes array to count entries, all -4.
  bool resetCoordinateSizes(int count);
  // Fills the snapshot fields of this level into the 688-byte record.
  void fillBaseSnapshot(unsigned char* record) const;

  int32_t _updateInfoSize;
  int32_t _magicNumber;
  int32_t _updateInfoType;
  uint32_t _timeStamp;
  int32_t _softwareVersion;
  int32_t _matrixID;
  int32_t _matrixType;
  int32_t _allowLargeIndices;
  int32_t _coordinateDimension;
  int32_t _isFinalized;
  int32_t _memIsReadOnly;
  int32_t* _sizeOfCoordinateDimensions;
  int32_t _maximalMatrixIndex;
  int32_t _maxDimOfMatrix;
  int32_t _memorySearchMethod;
  int32_t _currentDimension;
  int32_t _internalCurrentDimension;
  int32_t _numberOfWriteEvents;
  int32_t _numberOfDeleteEvents;
  int32_t _numberOfMatrixElements;
  int32_t _numberOfWriteElements;
  int32_t _numberOfWriteCounts;
  int32_t _numberOfEndElements;
  int32_t _internalLengthOfTemporaryMemory;
  int32_t* _minimalIndices;
  int32_t* _maximalIndices;
  int32_t* _matrixPtr;
  int32_t* _temporaryMemory;
  unsigned char* _globalMatrixInfoParameters;
};
