// ZetMatrixMedium: the medium matrix level, a sequence model on top of the storage engine.
//
// Every stored index vector is a phrase of items (C integers per item, C = coordinate dimension).
// Learning writes every phrase of 1 ... L items of a training sequence (L = the submatrix's
// maxPhraseLengthForUpdateWithSequence); each write counts, on the phrase's last element, how
// often it was written, how often the sequence went on after it (writeCountWithSuccessor) and
// how often it began a sequence (writeCountWithoutPredecessor). Generation continues the kernel
// sequence of a submatrix by drawing successors in proportion to their write counts.
//
// The class reuses the engine of ZetMatrixBase unchanged: the element pool holds 40-byte medium
// elements, writes go through the shared write walk, relocation moves pointers only (so the
// counters travel with their records). It owns one ZetMatrixMediumInfo per submatrix.
//
// Costs: learning a sequence of n items writes about n x L phrases; each phrase is reached from
// the element of its prefix (written one pass earlier), so a write costs O(C) steps plus the
// occasional field move, independent of the phrase length.
//
// Returned arrays are new heap arrays released with s_Free unless stated otherwise; returned
// items (int*) of the generation functions point into working memory of the submatrix and are
// valid until the next call on the matrix.
// Not thread-safe: a matrix is used from one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "zetmatrix/export.h"
#include "zetmatrix/model/ZetMatrixMediumElement.h"
#include "zetmatrix/model/ZetMatrixMediumInfo.h"
#include "zetmatrix/model/ZetMatrixSequenceIndexVector.h"
#include "zetmatrix/model/preprocessing.h"
#include "zetmatrix/numbers/gocron_parameters.h"
#include "zetmatrix/storage/ZetMatrixBase.h"

namespace zet {
struct LearningRun;  // the working state of one learning call
struct KernelSearchMemo;  // the suffix walks of the last kernel search
class KernelPreprocessMemo;  // the preprocessed form of the original kernel between generation steps
}  // namespace zet

class ZET_EXPORT ZetMatrixMedium : public ZetMatrixBase {
 public:
  ZetMatrixMedium();
  ~ZetMatrixMedium() override;

  // The medium record of the current (or given) submatrix; null when there is none.
  ZetMatrixMediumInfo* getMatrixMediumInfo() const {
    return static_cast<ZetMatrixMediumInfo*>(getMatrixInfo());
  }
  ZetMatrixMediumInfo* getMatrixMediumInfo(int matrixID) const;
  // The medium element at a block position, or null.
  ZetMatrixMediumElement* getMediumElement(int handle) const;

#define ZET_MEDIUM_INFO_FORWARD(levels, result, failure, name, params, args) \
  result name params { return getMatrixMediumInfo()->name args; }
#include "zetmatrix/model/medium_info_forwarding.def"
#undef ZET_MEDIUM_INFO_FORWARD

  // ---- the successor random generator ----
  // Advance the generator of the current (or given) submatrix and return the new state.
  long long getSuccessorRandomValue();
  long long getSuccessorRandomValue(int matrixID);
  // Read the state without advancing (0 for an unknown matrix ID).
  long long getActualSuccessorRandomValue();
  long long getActualSuccessorRandomValue(int matrixID);
  void setSuccessorRandomValue(long long state);
  void setSuccessorRandomValue(int matrixID, long long state);
  int getSuccessorRandomType();
  int getSuccessorRandomType(int matrixID);
  // Stored only while the current submatrix is empty (message otherwise). 1 or 0.
  int setSuccessorRandomType(int type);
  int setSuccessorRandomType(int matrixID, int type);

  // ---- writing and reading with the medium counters ----
  using ZetMatrixBase::readMatrixData;
  using ZetMatrixBase::writeMatrixData;
  // Writes the vector: writeCount + 1, value, writeCountWithSuccessor + 1 unless endsSequence,
  // writeCountWithoutPredecessor + 1 when startsSequence (numberOfStartElements + 1 when it
  // becomes 1). 1 success, 0 failure.
  int writeMatrixData(int* indexVector, int length, long long value, char startsSequence, char endsSequence);
  // The value and the three counters of a vector; all 0 when it does not exist.
  long long readMatrixData(int* indexVector, int length, int* existence, int* writeCount,
                           int* writeCountWithSuccessor, int* writeCountWithoutPredecessor);

  // ---- preprocessing (the current submatrix's type; see preprocessing.h) ----
  int* getPreProcessedSequenceFromOriginalSequence(int* sequence, int length, int* newLength);
  long long* getLongLongPreProcessedSequenceFromOriginalSequence(long long* sequence, int length, int* newLength);
  long long* getLongLongPreProcessedSequenceFromOriginalIntSequence(int* sequence, int length, int* newLength);
  // The original item of one preprocessed item, computed in place in `item`, with the original
  // kernel as the preceding items. Null when it cannot be inverted.
  int* getNextOriginalObjexFromPreProcessedObjex(int* item);
  // The same with the preceding items taken from originalObjex, the last of them at `index`.
  int* getNextOriginalObjexFromPreProcessedObjexAndOriginalSequence(int** originalObjex, int index, int length,
                                                                     int* item);
  // Rebuilds the original items of a preprocessed objex sequence (see the model README).
  int** getOriginalObjexSequenceFromPreProcessedObjexSequence(int** original, int originalCount, int capacity,
                                                              int** preprocessed, int preprocessedCount,
                                                              int* newCount, int inPlace);
  int* getOriginalSequenceFromPreProcessedSequence(int* preprocessed, int preprocessedLength, int capacity,
                                                   int* original, int originalLength, int* newLength, int inPlace);
  // Number codes (types 1010 ... 1020): 1 when ocronType suits the current submatrix's
  // preprocessing type (3 ... 5 for 1010 and 1011, 6 for 1012 and 1013, 7 for 1014 and 1015, 3 ... 7
  // otherwise), else 0.
  int isValidOcronType(int ocronType);
  // Stores the ten code parameters of the record into the current submatrix through its setters
  // (each refused on a submatrix with elements). 1 all accepted, 0 otherwise or for a null record.
  int applyGlobalGocronParametersToMatrix(gocronParametersTag* parameters);
  int** getObjexSequenceFromFlatSequence(int* flat, int length, int* count);
  int* getFlatSequenceFromObjexSequence(int** objex, int count, int* length);
  // One preprocessing level forward or back on a container; a new container (delete with
  // deleteZetMatrixSequenceIndexVector) or null.
  ZetMatrixSequenceIndexVector* getPreProcessedZetIndexVectorFromOriginalIndexVector(
      ZetMatrixSequenceIndexVector* vector);
  ZetMatrixSequenceIndexVector* getOriginalZetIndexVectorFromPreprocessedIndexVector(
      ZetMatrixSequenceIndexVector* vector);

  // ---- learning ----
  int checkSettingsForUpdateMatrixWithSequence(int coordinateDimension, int preProcessingType, int allowLargeIndices,
                                               int matrixType);
  int updateMatrixWithCombinedSequence(int* sequence, int length, int matrixType, int coordinateDimension,
                                       int preProcessingType, int allowLargeIndices);
  int updateMatrixWithCombinedSequenceDebug(int* sequence, int length, int matrixType, int coordinateDimension,
                                            int preProcessingType, int allowLargeIndices, int* numberOfPhrases,
                                            int* numberOfExistingPhrases, int** phraseLengths,
                                            int** signedPhraseLengths, int*** phrases);
  int updateMatrixWithSequence(int matrixType, int coordinateDimension, int* sequence, int length);
  int updateMatrixWith2DimSequence(int matrixType, int preProcessingType, int* first, int* second, int n);
  int updateMatrixWithLongINTSequence(int* sequence, int n);
  int updateMatrixWithLongINTSequenceExt(int* sequence, int n, int matrixType, int coordinateDimension,
                                         int preProcessingType, int allowLargeIndices);
  int isDeterminedMatrixData(int* indexVector, int length);
  int isRuleMatrixData(int handle);
  void printPhraseProbabilities(int* indexVector, int length, int minimumDebugLevel);

  // ---- kernel sequence ----
  int resetKernelSequence(int mode);
  int initializeKernelSequenceWithPreProcessedSequence(int* sequence, int length);
  int initializeKernelSequenceWithOriginalSequence(int* sequence, int length, int setInitialValues);
  int* getSuccessorHandlesFromKernelHandle(int* n);
  int* getTrueRootSuccessorHandlesFromKernelHandle(int* n);
  int getNumberOfSuccessorsFromKernelHandle();
  int updateAndGetMatrixKernelHandle();
  // The context walk of a preprocessed sequence (n = length / C items), for scoring: for each
  // item i the element of the longest usable context before it (the kernel element that
  // initializeKernelSequenceWithPreProcessedSequence finds for items 0 ... i - 1, the submatrix
  // root when there is none) into contextHandles[i], and the probability with which generation
  // chooses item i there (its writeCount / the context's writeCountWithSuccessor; 0 when item i
  // is not a successor) into probabilities[i]. Either output may be null; at most `capacity`
  // entries are written. The kernel is left as it was. Costs about one child lookup per context
  // item and position. Result: n, or -1 (no submatrix, a length that is not a multiple of C).
  int walkContextsOfPreProcessedSequence(int* sequence, int length, int* contextHandles, double* probabilities,
                                         int capacity);

  // ---- generation ----
  int* getNextPreProcessedObjectItemFromMatrix(int successorIndex, int updateKernel, int successorMethod,
                                               int trueStartItemMode, double* probability, double* stopProbability,
                                               int* handle);
  int* getNextOriginalObjectItemFromMatrix(int successorIndex, int updateKernel, int successorMethod,
                                           double* probability, double* stopProbability, int* handle);
  int* getFirstOriginalObjectItemFromMatrix(int successorIndex, int updateKernel, int successorMethod,
                                            double* probability, double* stopProbability, int* handle);
  int* readObjexFromMatrix(double* probability, double* stopProbability);
  int* readObjexAndHandleFromMatrix(double* probability, double* stopProbability, int* handle);
  int* readObjexFromMatrixForSuccessorIndex(int successorIndex, int updateKernel, double* probability,
                                            double* stopProbability);
  int* readObjexAndHandleFromMatrixForSuccessorIndex(int successorIndex, int updateKernel, double* probability,
                                                     double* stopProbability, int* handle);
  void dbPrintSuccessorObjex(int* item);

  // ---- music: quantization by the current submatrix's settings, kern to MIDI ----
  // The time in quanta rounded to the note-on (duration) quantization of the current submatrix.
  int quantizeNoteOnQuantaTime(int quanta);
  int quantizeDurationQuantaTime(int quanta);
  // Reads a kern file and writes it as a Standard MIDI file. 1 written, 0 failed.
  int convertKERNFileToMIDIFile(char* kernPath, char* midiPath);

  // ======== matrix type profiles (src/model/profiles_*.cpp) ========
  // A profile is a fixed set of settings for one kind of material. Per profile P of
  // ZET_MATRIX_TYPE_PROFILES:
  //   setDefaultMatrixPropertiesForP(name)  stores the profile into the current submatrix through
  //       its setters (name, when not null, becomes the update file name). Refused as a whole on a
  //       submatrix with elements ("<setter>: can only be applied for an empty matrix\n"). 1 when
  //       every setting was accepted, 0 otherwise.
  //   setGlobalDefaultMatrixPropertiesForP()  stores the profile into the global parameters (the
  //       defaults of new submatrices) without checks; also sets the global keep-symbols flag of
  //       the profiles that define one. Returns 1.
  //   checkMatrixPropertiesForP() / checkGlobalMatrixPropertiesForP()  1 when the current
  //       submatrix (the global parameters) fit the profile, else 0 with a message at the first
  //       fatal mismatch; never change a setting.
#define ZET_MATRIX_TYPE_PROFILES(X)         \
  X(Symbols)                                \
  X(MIDIElementsCDim2NoteNumberAndQuanta)   \
  X(MIDIElementsCDim2NoteNumberAndModQuanta) \
  X(MIDIElementsTriple_NDMT)                \
  X(MIDIElementsGMQuadruple_NDMTS)          \
  X(ANSIText)                               \
  X(IntegerSeries)
#define ZET_X(Profile)                                                \
  int setDefaultMatrixPropertiesFor##Profile(char* nameOfUpdateFile); \
  int setGlobalDefaultMatrixPropertiesFor##Profile();                 \
  int checkMatrixPropertiesFor##Profile();                            \
  int checkGlobalMatrixPropertiesFor##Profile();
  ZET_MATRIX_TYPE_PROFILES(ZET_X)
#undef ZET_X
  // The reduced Symbols profile in the symbol-level global parameters (and the symbol-level
  // global keep-symbols flag 0); returns 1. Its checker reads the symbol-level global parameters.
  int setGlobalSymbolDefaultMatrixPropertiesForSymbols();
  int checkGlobalSymbolMatrixPropertiesForSymbols();
  // Copy the global (symbol-level global) parameters into the current submatrix through its
  // setters, so a non-empty submatrix keeps its structural settings (each refusal prints its
  // message). 1 when every setting was accepted, 0 otherwise (also without a submatrix).
  int applyGlobalMatrixProperties();
  int applyGlobalSymbolMatrixProperties();
  // Prints (standard output) one table line per submatrix that holds write elements; the current
  // matrix ID is kept. Hides the basic level's shorter table.
  void showBasicProperties();
  // ======== end of matrix type profiles ========

  // ---- learning one share of a run split by first values ----
  // A learning run can be split over processes by the first value of its phrases: every process
  // learns the same sequences, each writing only the phrases that begin with its own values. The
  // subtrees below the root's children are then disjoint, and the shares' submatrices join into
  // the whole one by copying (the roots agree: every share counts every sequence there). From
  // this call on, learning writes only the phrases whose first value is one of `values` (count 0:
  // every phrase again). 1, or 0 (nothing changes) for count < 0 or no values with count > 0.
  int setLearnedFirstValues(const int* values, int count);
  // The values set; empty when every phrase is learned.
  const std::vector<int>& getLearnedFirstValues() const { return _learnedFirstValues; }

#include "zetmatrix/model/maintenance_methods.inc"

#include "zetmatrix/model/music_corpus_methods.inc"
#include "zetmatrix/model/analysis_methods.inc"
#include "zetmatrix/model/text_corpus_methods.inc"

 protected:
  explicit ZetMatrixMedium(size_t elementSize);
  ZetMatrixBaseInfo* newMatrixInfo() const override;
  // Profiles: called after a profile or the global parameters were stored into the current
  // submatrix, with the keep-symbols flag the profile gives it (0 or 1). Only the full level's
  // information record has that flag; the medium level ignores it.
  virtual void setProfileKeepSymbols(int keep);
  // Learning calls this after each phrase write of a training run (not after the post-writes of
  // preceding phrases): the phrase of `items` items from item `start` of the preprocessed sequence
  // (itemCount items) ends at block position `position`. Phrases are written shortest first, so
  // every run begins with the call for (0, 1). The full level attaches symbols to whole words here.
  virtual void afterPhraseWrite(const int* /*processed*/, int /*itemCount*/, int /*start*/, int /*items*/,
                                int /*position*/) {}

  // The medium write begun below the element of the vector's first startDepth values (see
  // writePathFrom); *position receives the element's position.
  int writeMediumFrom(int start, int startDepth, int* indexVector, int length, long long value, char startsSequence,
                      char endsSequence, int* position);
  // The counters of a medium write of a vector of `length` values that ends in the element at
  // `position` (the part of writeMediumFrom after the walk).
  void countMediumWrite(int position, int length, long long value, char startsSequence, char endsSequence);

 private:
  int learnPhrases(int* sequence, int length, int coordinateDimension, int* numberOfPhrases,
                   int* numberOfExistingPhrases, int** phraseLengths, int** signedPhraseLengths, int*** phrases);
  // The stages of learnPhrases: the preprocessed sequence, the root's counts, the working tables,
  // one phrase, and the post-write of prefixes that were skipped as determined.
  ZET_INTERNAL bool preprocessForLearning(int* sequence, int length, zet::LearningRun& run);
  ZET_INTERNAL bool countSequenceAtRoot(const zet::LearningRun& run);
  ZET_INTERNAL bool prepareLearningRun(zet::LearningRun& run, bool keepTables);
  ZET_INLINE_STEP int learnPhrase(zet::LearningRun& run, int k, int s);
  ZET_INTERNAL int postWriteSkippedPrefixes(zet::LearningRun& run, int k, const int* phrase);
  int* chooseOriginalItem(bool first, int successorIndex, int updateKernel, int successorMethod, double* probability,
                          double* stopProbability, int* handle);
  int* generationStep(int successorIndex, int updateKernel, bool automatic, double* probability,
                      double* stopProbability, int* handle);
  bool appendPreprocessedToKernel(const int* item);
  bool appendOriginalToKernel(const int* item);
  // The longest usable suffix of a preprocessed sequence (the search of
  // initializeKernelSequenceWithPreProcessedSequence): its handle (-1 none) and length in values.
  ZET_INTERNAL int findKernelSuffix(const int* sequence, int length, int skill, int* bestLength);
  // The same, walking one item below the suffixes of the previous search where they are known.
  ZET_INTERNAL int findKernelSuffixIncrementally(const int* sequence, int length, int skill, int* bestLength);

  // The kernel from an original sequence whose preprocessed form is known (`processed`, or the
  // original itself for preprocessing type 0): the steps of initializeKernelSequenceWithOriginalSequence
  // after the preprocessing. The first `keptItems` items of `original` already stand at the start
  // of the original kernel (they are not written again when the kernel keeps them in place).
  // *kept: the original kernel is now the end of `original` (false after a reset or an error).
  int kernelFromPreprocessedOriginal(const int* original, int length, int* processed, int processedLength,
                                     int setInitialValues, int keptItems, bool* kept);

  std::unique_ptr<zet::KernelSearchMemo> _kernelSearchMemo;
  std::unique_ptr<zet::KernelPreprocessMemo> _kernelPreprocessMemo;
  // Working memory of the generation functions (the returned items point here).
  int _itemBuffer[64];
  // The first values of the phrases learning writes, sorted and distinct; empty: every phrase.
  std::vector<int> _learnedFirstValues;
};

// Factories of the medium level: header of matrix info type 1, a cleared medium root element and
// an initialised medium record per submatrix. The host owns the result (deleteMatrixMedium).
ZET_EXPORT ZetMatrixMedium* createAndInitMatrixMedium();
ZET_EXPORT ZetMatrixMedium* createAndInitMatrixMediumWithDebugParameters(int debugOutputDevice, int debugLevel,
                                                                         char* debugDirectory);
ZET_EXPORT void deleteMatrixMedium(ZetMatrixMedium* matrix);  // null ignored
