// BBMatrix: one object through which a host drives a full-level matrix (ZetMatrix) by a table of
// virtual operations instead of the flat s_ functions.
//
// The facade owns the matrix it holds. Almost every operation forwards to the method of the same
// name of that matrix and returns its result; the ones that add behaviour say so below. The order
// of the virtual operations is part of the interface (hosts call through the table by position):
// the two destructor slots, then the operations in the order of this declaration, 147 slots in
// all. Never reorder, insert or remove one.
//
// Not thread-safe: a facade and its matrix are used from one thread at a time.
#pragma once

#include "zetmatrix/export.h"
#include "zetmatrix/symbols/ZetMatrix.h"

class ZET_EXPORT BBMatrix {
 public:
  // Creates its matrix with createMatrixBB (null when that fails; see createBBMatrix).
  BBMatrix();
  // Deletes the held matrix with deleteMatrixBB.
  virtual ~BBMatrix();
  BBMatrix(const BBMatrix&) = delete;
  BBMatrix& operator=(const BBMatrix&) = delete;

  // The held matrix; setZetMatrix replaces it without deleting the previous one (the host then
  // owns that one).
  virtual void* getZetMatrix();
  virtual void setZetMatrix(void* matrix);
  // Releases an array the library returned (null ignored).
  virtual void mFree(int* memory);

  // ---- accessors (of the current submatrix's information record unless said otherwise) ----
  virtual int getAddUpdateInfo();
  virtual int setAddUpdateInfo(int value);
  virtual int getAllowLargeIndices();
  virtual int setAllowLargeIndices(int value);
  virtual int getCoordinateDimension();
  virtual int setCoordinateDimension(int value);
  virtual int getCurrentMatrixID();
  virtual void setCurrentMatrixID(int matrixID);
  virtual int getCurrentMatrixIDLevelDown();
  virtual int setCurrentMatrixIDLevelDown(int matrixID);
  virtual int getCurrentMatrixIDLevelUp();
  virtual int setCurrentMatrixIDLevelUp(int matrixID);
  virtual int getIsPhraseMatrix();
  virtual int setIsPhraseMatrix(int value);
  virtual int getKeepSymbolsWhenRemoveOverdeterminedElements();
  virtual int setKeepSymbolsWhenRemoveOverdeterminedElements(int value);
  virtual int getMatrixAILevel();  // file header
  virtual void setMatrixAILevel(int level);
  virtual int getMatrixBlockSize();
  virtual char* getMatrixDescription();  // file header
  virtual void setMatrixDescription(char* description);
  virtual int getMatrixType();
  virtual int setMatrixType(int type);
  virtual int getMaximalMatrixIndex();
  virtual int setMaximalMatrixIndex(int value);
  virtual int getMaxPhraseLengthForUpdateWithSequence();
  virtual int setMaxPhraseLengthForUpdateWithSequence(int value);
  virtual int getMemorySearchMethod();
  virtual void setMemorySearchMethod(int method);
  virtual char* getNameOfUpdateFile();
  virtual void setNameOfUpdateFile(char* name);
  virtual int getNumberOfMatrices();  // file header
  virtual void setNumberOfMatrices(int count);
  virtual int getMaxNumberOfMatrices();
  virtual int setMaxNumberOfMatrices(int count);
  virtual int getNumberOfMatrixElements();
  virtual int getNumberOfMatrixWriteEvents();
  virtual int getNumberOfMatrixDeleteEvents();
  virtual int getNumberOfWriteCounts();
  virtual int getNumberOfWriteElements();
  virtual int getPreProcessingType();
  virtual int setPreProcessingType(int type);
  virtual long long getUserRandomValue();  // file header
  virtual void setUserRandomValue(long long value);
  virtual int getUserRandomType();
  virtual void setUserRandomType(int type);
  virtual int getRestartWithTrueStartItem();
  virtual int setRestartWithTrueStartItem(int value);
  virtual int getSkillOutputLevel();
  virtual int setSkillOutputLevel(int value);
  virtual int getUseEndOfSequence();
  virtual int setUseEndOfSequence(int value);
  virtual int getUseStartOfSequence();
  virtual int setUseStartOfSequence(int value);
  virtual int getUsePhrasesForUpdateMatrixWithLongANSIText();
  virtual int setUsePhrasesForUpdateMatrixWithLongANSIText(int value);

  // ---- tests and diagnostics ----
  // Sets both outputs to 0 and runs the linear (type 1) or consistency test (type 2); -2 for any
  // other type.
  virtual int perform1stMemoryTest(int type, int* numberOfWriteElements, int* numberOfEndElements, int trim);
  virtual void showBasicProperties();
  virtual int performMatrixLinearTest(int* numberOfWriteElements, int* numberOfEndElements, int trim);
  virtual void printMatrixOverallInfo();
  virtual void setMatrixDebugOutputDevice(int device);
  virtual void setMatrixDebugDirectory(char* path);
  virtual int dbPrintSuccessorObjex(int* objex, int printSymbolID);
  virtual int setInitialMatrixBlocksize(int size);

  // ---- element access ----
  virtual int existMatrixData(int* indexVector, int length);
  virtual int existMatrixData32(int* values, int count);
  // The value and the three counters of a vector (the 32-bit form splits each value into the pair
  // (value / maximal matrix index, value mod maximal matrix index); coordinate dimension 2).
  virtual long long readMatrixData(int* indexVector, int length, int* existence, int* writeCount,
                                   int* writeCountWithSuccessor, int* writeCountWithoutPredecessor);
  virtual long long readMatrixData32(int* values, int count, int* existence, int* writeCount,
                                     int* writeCountWithSuccessor, int* writeCountWithoutPredecessor);
  // The full-level write with start, end and symbol flags 0.
  virtual int writeMatrixElement(int* indexVector, int length, long long value);
  virtual int writeMatrixElement32(int* values, int count, long long value);
  // *found receives the existence code; the element's value when it is positive, else 0.
  virtual long long readMatrixElement(int* indexVector, int length, int* found);
  virtual long long readMatrixElement32(int* values, int count, int* found);
  virtual int deleteMatrixElement(int* indexVector, int length, int leavesOnly);
  virtual int deleteMatrixElement32(int* values, int count, int leavesOnly);

  // ---- learning ----
  virtual int updateMatrixWithMIDIFile(char* path, int* noteCount);
  virtual int updateMatrixWithMIDIFiles(char* path, int recursive, int* noteCount);
  virtual int updateMatrixWithKERNFile(char* path, int* noteCount);
  virtual int updateMatrixWithKERNFiles(char* path, int recursive, int* noteCount);
  // With the language argument 0.
  virtual int updateMatrixWithANSIFile(char* path, int* byteCount);
  // *byteCount on entry is the language; on return the bytes learned.
  virtual int updateMatrixWithANSIFiles(char* path, int recursive, int* byteCount);
  virtual int updateMatrixWithLongINTSequence(int* sequence, int n);
  virtual int updateMatrixWithLongINTSequenceExt(int* sequence, int n, int matrixType, int coordinateDimension,
                                                 int preProcessingType, int allowLargeIndices);
  virtual int updateMatrixWithLongANSISequence(int* text, int n);
  virtual int updateMatrixWithLongMIDISequence(int* items, int n, int* noteCount);
  virtual int removeOverDeterminedElements();
  virtual int removeLongElements(int maxLength);
  virtual int updateMatrixFromBasicLevel(int* original, int length);

  // ---- generation ----
  virtual int getEnableStopItem();
  virtual int setEnableStopItem(int value);
  virtual int getSuccessorMethod();
  virtual int setSucessorMethod(int method);
  virtual int initializeKernelSequenceWithOriginalSequence(int* sequence, int length, int mode);
  virtual int* readObjexFromMatrix(double* probability, double* stopProbability);
  virtual int readMidiObjexsAndWriteToMidiFile(int count, char* path);
  virtual int readAnsiObjexsAndWriteToAnsiFile(int count, char* path);
  virtual int* createPreviousLevelElementsFromOriginalSymbol(int symbolID, int* length);
  virtual int** createPreviousLevelObjexsFromOriginalSymbol(int symbolID, int* numberOfObjexs);
  virtual int saveMatrixToDisk(char* path);

  // ---- profiles of the current submatrix (and its keep-symbols flag) ----
  virtual int setDefaultMatrixPropertiesForSymbols(char* nameOfUpdateFile);
  virtual int setDefaultMatrixPropertiesForMIDIElementsCDim2NoteNumberAndQuanta(char* nameOfUpdateFile);
  virtual int setDefaultMatrixPropertiesForMIDIElementsCDim2NoteNumberAndModQuanta(char* nameOfUpdateFile);
  virtual int setDefaultMatrixPropertiesForANSIText(char* nameOfUpdateFile);
  virtual int setDefaultMatrixPropertiesForIntegerSeries(char* nameOfUpdateFile);

  // ---- global profiles (and the global keep-symbols flags) ----
  virtual int setGlobalDefaultMatrixPropertiesForSymbols();
  virtual int setGlobalDefaultMatrixPropertiesForMIDIElementsCDim2NoteNumberAndQuanta();
  virtual int setGlobalDefaultMatrixPropertiesForMIDIElementsCDim2NoteNumberAndModQuanta();
  virtual int setGlobalDefaultMatrixPropertiesForMIDIElementsTriple_NDMT();
  virtual int setGlobalDefaultMatrixPropertiesForMIDIElementsGMQuadruple_NDMTS();
  virtual int setGlobalDefaultMatrixPropertiesForANSIText();
  virtual int setGlobalSymbolDefaultMatrixPropertiesForSymbols();
  virtual int setGlobalDefaultMatrixPropertiesForIntegerSeries();

  // ---- global parameters ----
  virtual void setGlobalKeepSymbolsWhenRemoveOverdeterminedElements(int value);
  virtual void setGlobalIsPhraseMatrix(int value);
  virtual void setGlobalPreProcessingType(int value);
  virtual void setGlobalNameOfUpdateFile(char* name);
  virtual void setGlobalMaxPhraseLengthForUpdateWithSequence(int value);
  virtual void setGlobalSymbolMaxPhraseLengthForUpdateWithSequence(int value);
  virtual void setGlobalUseStartOfSequence(int value);
  virtual void setGlobalSymbolUseStartOfSequence(int value);
  virtual void setGlobalUseEndOfSequence(int value);
  virtual void setGlobalSymbolUseEndOfSequence(int value);
  virtual void setGlobalUsePhrasesForUpdateMatrixWithLongANSIText(int value);
  virtual void setGlobalSkillOutputLevel(int value);
  virtual void setGlobalSuccessorMethod(int value);
  virtual void setGlobalRestartWithTrueStartItem(int value);
  virtual void setGlobalEnableStopItem(int value);
  virtual void setGlobalIncludeOverdeterminedRules(int value);
  virtual void setGlobalAddUpdateInfo(int value);
  virtual void setGlobalMidiTimeSignatureNom(int value);
  virtual void setGlobalMidiTimeSignatureDenom(int value);
  virtual void setGlobalLanguage(int value);
  virtual void setGlobalMidiSubType(int value);
  virtual void setGlobalMidiSoundID(int value);
  virtual void setGlobalMidiNoteOnQuantization(int value);
  virtual void setGlobalMidiDurationQuantization(int value);
  virtual void setGlobalMidiTrackAnalyze(int value);
  virtual void setGlobalMusicStyle(int value);
  virtual void setGlobalMatrixType(int value);
  virtual void setGlobalAllowLargeIndices(int value);
  virtual void setGlobalCoordinateDimension(int value);
  virtual void setGlobalMemorySearchMethod(int value);

  // Copies the global parameters (and the global keep-symbols flag) into the current submatrix.
  virtual int applyGlobalMatrixProperties();

 private:
  ZetMatrix* _matrix;
};

// Plain factories with unmangled names. The facades hold the matrix their named factory made and
// are null (nothing leaked) when it could not be made.
extern "C" {
ZET_EXPORT BBMatrix* createBBMatrix();
ZET_EXPORT BBMatrix* createBBMatrixWithFile(char* path, int option);
ZET_EXPORT BBMatrix* createBBMatrixWithDebugParameters(int debugOutputDevice, int debugLevel, char* debugDirectory);
ZET_EXPORT void deleteBBMatrix(BBMatrix* facade);  // null ignored
// Aliases of the full-level factories and of deleteMatrix.
ZET_EXPORT void* createMatrixBB();
ZET_EXPORT void* createMatrixWithFileBB(char* path, int option);
ZET_EXPORT void* createMatrixWithDebugParametersBB(int debugOutputDevice, int debugLevel, char* debugDirectory);
ZET_EXPORT void deleteMatrixBB(void* matrix);
}
