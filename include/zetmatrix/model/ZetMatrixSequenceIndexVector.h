// ZetMatrixSequenceIndexVector: a flat sequence together with the preprocessing applied to it,
// level by level.
//
// Level -1 is the original sequence; each preprocessing step (see
// ZetMatrixMedium::getPreProcessedZetIndexVectorFromOriginalIndexVector) produces a container one
// level higher that records the type used and the original values its inversion needs. The level
// accessors act on the current level (currentLevelOfPreprocOperations) and answer -1, null or 0
// when that level is outside 0 ... lengthOfIndexVectorInfos - 1.
//
// Invariants: lengthOfIndexVector <= internal length of the index vector; every level info below
// the internal length of the level infos is either zeroed or owns its arrays.
// The container owns every array. Not thread-safe.
#pragma once

#include <cstdint>

#include "zetmatrix/export.h"

struct ZET_EXPORT tagSequenceInfo {
  int32_t coordDimensionAfterPreproc;
  int32_t* usedPreprocessingVector;  // coordDimensionAfterPreproc entries, or null
  int32_t usedPreprocessingType;
  int32_t numberOfOriginalItemsNeededForInversePreProcess;  // stored original values
  int32_t* originalIndexItems;                              // or null
  int32_t internalLengthOfOriginalIndexItems;
};

class ZET_EXPORT ZetMatrixSequenceIndexVector {
 public:
  ZetMatrixSequenceIndexVector();
  virtual ~ZetMatrixSequenceIndexVector();
  ZetMatrixSequenceIndexVector(const ZetMatrixSequenceIndexVector&) = delete;
  ZetMatrixSequenceIndexVector& operator=(const ZetMatrixSequenceIndexVector&) = delete;

  int getCoordDimension() const { return _coordDimension; }
  void setCoordDimension(int n) { _coordDimension = n; }
  int getLengthOfIndexVectorInfos() const { return _lengthOfIndexVectorInfos; }
  void setLengthOfIndexVectorInfos(int n);
  int getCurrentLevelOfPreprocOperations() const { return _levelOfPreprocOperations; }
  // Raises lengthOfIndexVectorInfos to level + 1 when needed (growing the level infos). 1 or 0.
  int setCurrentLevelOfPreprocOperations(int level);
  int getApplyPreprocessingType() const { return _applyPreprocessingType; }
  void setApplyPreprocessingType(int type) { _applyPreprocessingType = type; }
  int getApplyPreprocessingTypeAtIndex(int i) const;
  void setApplyPreprocessingTypeAtIndex(int type, int i);
  // Copies n types and sets coordDimension to n. 1 or 0.
  int setApplyPreprocessingTypeVector(int* types, int n);
  int* getApplyPreprocessingTypeVector() const { return _applyPreprocessingTypeVector; }

  // The index vector (owned; valid until the next change of the container).
  int* getIndexVector() const { return _indexVector; }
  int getLengthOfIndexVector() const { return _lengthOfIndexVector; }
  int setIndexVector(int* values, int n);           // copies
  int setIndexVectorReference(int* values, int n);  // takes ownership of a malloc'd array
  int getIndexItemAtIndex(int i) const;
  int addSequenceItem(int value);
  void removeAllSequenceItems();

  // ---- the current level ----
  int getCoordDimensionAfterPreproc() const;
  int setCoordDimensionAfterPreproc(int n);
  int* getUsedPreprocessingVector() const;
  int getUsedPreprocessingType() const;
  int _setUsedPreprocessingType(int type);
  int getUsedPreprocessingTypeAtIndex(int i) const;
  int setUsedPreprocessingTypeAtIndex(int i, int type);
  int getNumberOfOriginalItemsNeededForInversePreProcess() const;
  int* getOriginalIndexItems() const;
  int setOriginalIndexItems(int* values, int n);
  int getOriginalIndexItemAtIndex(int i) const;
  int addOriginalSequenceItem(int value);
  void removeAllOriginalSequenceItems();

  // Deep copy of every member except the index vector's values (setPropertiesFrom), or including
  // them (copyFrom). 1 or 0 (out of memory).
  int setPropertiesFrom(ZetMatrixSequenceIndexVector* other);
  int copyFrom(ZetMatrixSequenceIndexVector* other);

  static void initZetSequenceInfoWithNull(tagSequenceInfo* info);
  static void clearZetSequenceInfo(tagSequenceInfo* info);

 private:
  tagSequenceInfo* currentInfo() const;
  bool growInfos(int capacity);
  void releaseAll();

  int32_t _coordDimension;
  int32_t _lengthOfIndexVector;
  int32_t _lengthOfIndexVectorInfos;
  int32_t _levelOfPreprocOperations;
  int32_t _applyPreprocessingType;
  int32_t* _applyPreprocessingTypeVector;
  int32_t _internalLengthOfIndexVector;
  int32_t _internalLengthOfIndexVectorInfos;
  int32_t* _indexVector;
  tagSequenceInfo* _indexVectorInfos;
};

// A new container (null when memory runs out); delete with deleteZetMatrixSequenceIndexVector.
ZET_EXPORT ZetMatrixSequenceIndexVector* createZetMatrixSequenceIndexVector();
ZET_EXPORT void deleteZetMatrixSequenceIndexVector(ZetMatrixSequenceIndexVector* vector);  // null ignored
