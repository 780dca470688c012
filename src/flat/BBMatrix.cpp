// The facade: a table of virtual operations over one full-level matrix, and its plain factories.
// Operations without added behaviour forward to the method of the same name (ZET_FORWARD).
#include "zetmatrix/flat/BBMatrix.h"

#include <cstdlib>
#include <new>
#include <vector>

#include "zetmatrix/corpus/ZetFileNameList.h"
#include "zetmatrix/file/matrix_file.h"
#include "zetmatrix/frame/debug.h"
#include "zetmatrix/frame/memory.h"

// Defines BBMatrix::name with the parameter list in params, and its body returns _matrix->name
// called with args. Both lists are written with their parentheses, and args repeats the parameter
// names without types. No null check is made on _matrix, so each forwarded operation needs a
// facade that holds a matrix.
#define ZET_FORWARD(result, name, params, args) \
  result BBMatrix::name params { return _matrix->name args; }

namespace {

// The pairs (value / M, value mod M) of 32-bit values, M the maximal matrix index, for the
// operations that need coordinate dimension 2; empty (with the operation's message) otherwise.
bool splitPairs(ZetMatrix* m, const int* values, int count, const char* operation, std::vector<int>* pairs) {
  // Only dimension 2 turns each 32-bit value into one pair. For any other dimension the message is
  // printed and false is returned, and the calling operation then returns 0 without touching the
  // matrix.
  if (m->getCoordinateDimension() != 2) {
    dbPrintf(0, "error from %s: illegal coordinate dimension. Please set to 2!\n", operation);
    return false;
  }
  const int modulus = m->getMaximalMatrixIndex();
  // Null values, a count that is not positive or is over 4096, or a modulus that is not positive
  // still count as success with an empty result. The caller then passes a null vector of length 0
  // to the matrix.
  if (values == nullptr || count <= 0 || count > 4096 || modulus <= 0) {
    pairs->clear();
    return true;
  }
  // Two ints per value: a count of 3 gives 6 entries, laid out as quotient then remainder for each
  // value.
  pairs->resize(static_cast<size_t>(count) * 2);
  // With a modulus of 128, the value 300 becomes (2, 44). C++ division truncates toward zero, so
  // -5 becomes (0, -5).
  for (int i = 0; i < count; ++i) {
    (*pairs)[2 * i] = values[i] / modulus;
    (*pairs)[2 * i + 1] = values[i] % modulus;
  }
  return true;
}

// Hands the callee a null pointer whenever the vector is empty, because data() of an empty vector
// is not required to be null. Length 0 and a null pointer always travel together.
int* dataOrNull(std::vector<int>& v) { return v.empty() ? nullptr : v.data(); }

// Learns every file of a sorted list with one single-file operation; *count sums what each
// reports. Always 1 (an empty folder teaches nothing and is no error).
template <class Learn>
int learnSortedFiles(ZetFileNameList* list, int* count, Learn learnOne) {
  // The count is reset before the null check, so a missing list still reports 0 items.
  if (count) *count = 0;
  if (list == nullptr) return 1;
  // Sorting with ZetCompareFileNames fixes the order in which the files are learned, whatever
  // order the finder returned them in.
  list->sortByFunction(ZetCompareFileNames);
  for (int i = 0; i < list->getCount(); ++i) {
    // Reset for each file, so a single-file operation that never writes its count adds 0 to the
    // total. Its return value is not looked at.
    int items = 0;
    learnOne(list->getFileNameAtIndex(i), &items);
    if (count) *count += items;
  }
  // The list is released only after every file has been learned. The names it handed out are used
  // only inside the loop.
  deleteZetFileNameList(list);
  return 1;
}

}  // namespace

// The default construction makes its own matrix through the exported factory, which may give null.
// createBBMatrix checks for that case.
BBMatrix::BBMatrix() : _matrix(static_cast<ZetMatrix*>(createMatrixBB())) {}
// Releases whatever matrix the facade holds at that moment, including one installed by
// setZetMatrix.
BBMatrix::~BBMatrix() { deleteMatrixBB(_matrix); }

void* BBMatrix::getZetMatrix() { return _matrix; }
// Replaces the pointer without releasing the old matrix. The caller must release it first, as
// facadeHolding does, and from then on the facade owns the new one.
void BBMatrix::setZetMatrix(void* matrix) { _matrix = static_cast<ZetMatrix*>(matrix); }
// A null pointer is skipped rather than handed to s_Free.
void BBMatrix::mFree(int* memory) {
  if (memory != nullptr) s_Free(memory);
}

ZET_FORWARD(int, getAddUpdateInfo, (), ())
ZET_FORWARD(int, setAddUpdateInfo, (int value), (value))
ZET_FORWARD(int, getAllowLargeIndices, (), ())
ZET_FORWARD(int, setAllowLargeIndices, (int value), (value))
ZET_FORWARD(int, getCoordinateDimension, (), ())
ZET_FORWARD(int, setCoordinateDimension, (int value), (value))
ZET_FORWARD(int, getCurrentMatrixID, (), ())
ZET_FORWARD(void, setCurrentMatrixID, (int matrixID), (matrixID))
ZET_FORWARD(int, getCurrentMatrixIDLevelDown, (), ())
ZET_FORWARD(int, setCurrentMatrixIDLevelDown, (int matrixID), (matrixID))
ZET_FORWARD(int, getCurrentMatrixIDLevelUp, (), ())
ZET_FORWARD(int, setCurrentMatrixIDLevelUp, (int matrixID), (matrixID))
ZET_FORWARD(int, getIsPhraseMatrix, (), ())
ZET_FORWARD(int, setIsPhraseMatrix, (int value), (value))
ZET_FORWARD(int, getKeepSymbolsWhenRemoveOverdeterminedElements, (), ())
ZET_FORWARD(int, setKeepSymbolsWhenRemoveOverdeterminedElements, (int value), (value))
ZET_FORWARD(int, getMatrixAILevel, (), ())
ZET_FORWARD(void, setMatrixAILevel, (int level), (level))
ZET_FORWARD(int, getMatrixBlockSize, (), ())
ZET_FORWARD(char*, getMatrixDescription, (), ())
ZET_FORWARD(void, setMatrixDescription, (char* description), (description))
ZET_FORWARD(int, getMatrixType, (), ())
ZET_FORWARD(int, setMatrixType, (int type), (type))
ZET_FORWARD(int, getMaximalMatrixIndex, (), ())
ZET_FORWARD(int, setMaximalMatrixIndex, (int value), (value))
ZET_FORWARD(int, getMaxPhraseLengthForUpdateWithSequence, (), ())
ZET_FORWARD(int, setMaxPhraseLengthForUpdateWithSequence, (int value), (value))
ZET_FORWARD(int, getMemorySearchMethod, (), ())
ZET_FORWARD(void, setMemorySearchMethod, (int method), (method))
ZET_FORWARD(char*, getNameOfUpdateFile, (), ())
ZET_FORWARD(void, setNameOfUpdateFile, (char* name), (name))
ZET_FORWARD(int, getNumberOfMatrices, (), ())
ZET_FORWARD(void, setNumberOfMatrices, (int count), (count))
ZET_FORWARD(int, getMaxNumberOfMatrices, (), ())
ZET_FORWARD(int, setMaxNumberOfMatrices, (int count), (count))
ZET_FORWARD(int, getNumberOfMatrixElements, (), ())
int BBMatrix::getNumberOfMatrixWriteEvents() { return _matrix->getNumberOfWriteEvents(); }
// The facade's names differ from the matrix's, which are getNumberOfWriteEvents and
// getNumberOfDeleteEvents, so these two are written out instead of forwarded.
int BBMatrix::getNumberOfMatrixDeleteEvents() { return _matrix->getNumberOfDeleteEvents(); }
ZET_FORWARD(int, getNumberOfWriteCounts, (), ())
ZET_FORWARD(int, getNumberOfWriteElements, (), ())
ZET_FORWARD(int, getPreProcessingType, (), ())
ZET_FORWARD(int, setPreProcessingType, (int type), (type))
ZET_FORWARD(long long, getUserRandomValue, (), ())
ZET_FORWARD(void, setUserRandomValue, (long long value), (value))
ZET_FORWARD(int, getUserRandomType, (), ())
ZET_FORWARD(void, setUserRandomType, (int type), (type))
ZET_FORWARD(int, getRestartWithTrueStartItem, (), ())
ZET_FORWARD(int, setRestartWithTrueStartItem, (int value), (value))
ZET_FORWARD(int, getSkillOutputLevel, (), ())
ZET_FORWARD(int, setSkillOutputLevel, (int value), (value))
ZET_FORWARD(int, getUseEndOfSequence, (), ())
ZET_FORWARD(int, setUseEndOfSequence, (int value), (value))
ZET_FORWARD(int, getUseStartOfSequence, (), ())
ZET_FORWARD(int, setUseStartOfSequence, (int value), (value))
ZET_FORWARD(int, getUsePhrasesForUpdateMatrixWithLongANSIText, (), ())
ZET_FORWARD(int, setUsePhrasesForUpdateMatrixWithLongANSIText, (int value), (value))

int BBMatrix::perform1stMemoryTest(int type, int* numberOfWriteElements, int* numberOfEndElements, int trim) {
  // Written out by hand, but it behaves exactly like a ZET_FORWARD.
  return _matrix->perform1stMemoryTest(type, numberOfWriteElements, numberOfEndElements, trim);
}
ZET_FORWARD(void, showBasicProperties, (), ())
ZET_FORWARD(int, performMatrixLinearTest, (int* numberOfWriteElements, int* numberOfEndElements, int trim),
            (numberOfWriteElements, numberOfEndElements, trim))
ZET_FORWARD(void, printMatrixOverallInfo, (), ())
ZET_FORWARD(void, setMatrixDebugOutputDevice, (int device), (device))
ZET_FORWARD(void, setMatrixDebugDirectory, (char* path), (path))
ZET_FORWARD(int, dbPrintSuccessorObjex, (int* objex, int printSymbolID), (objex, printSymbolID))
ZET_FORWARD(int, setInitialMatrixBlocksize, (int size), (size))

ZET_FORWARD(int, existMatrixData, (int* indexVector, int length), (indexVector, length))
ZET_FORWARD(int, existMatrixData32, (int* values, int count), (values, count))
ZET_FORWARD(long long, readMatrixData,
            (int* indexVector, int length, int* existence, int* writeCount, int* writeCountWithSuccessor,
             int* writeCountWithoutPredecessor),
            (indexVector, length, existence, writeCount, writeCountWithSuccessor, writeCountWithoutPredecessor))
long long BBMatrix::readMatrixData32(int* values, int count, int* existence, int* writeCount,
                                     int* writeCountWithSuccessor, int* writeCountWithoutPredecessor) {
  // The pairs live only for this call, and the matrix reads them before the vector goes out of
  // scope.
  std::vector<int> pairs;
  if (!splitPairs(_matrix, values, count, "readMatrixData32", &pairs)) return 0;
  // The length passed on is the number of ints in the pair list (twice the value count), not the
  // count of 32-bit values.
  return _matrix->readMatrixData(dataOrNull(pairs), static_cast<int>(pairs.size()), existence, writeCount,
                                 writeCountWithSuccessor, writeCountWithoutPredecessor);
}
ZET_FORWARD(int, writeMatrixElement, (int* indexVector, int length, long long value), (indexVector, length, value))
ZET_FORWARD(int, writeMatrixElement32, (int* values, int count, long long value), (values, count, value))
long long BBMatrix::readMatrixElement(int* indexVector, int length, int* found) {
  // A code above 0 means the element exists. On 0 or below, the value is 0 and *found carries the
  // code unchanged.
  const int code = _matrix->existMatrixData(indexVector, length);
  if (found) *found = code;
  if (code <= 0) return 0;
  // The handle is the matrix pointer table entry at this length plus the last coordinate. For
  // example, length 3 with last index 9 gives getMatrixPtr()[3] + 9. Only the last coordinate
  // enters directly. The length must be at least 1, since indexVector[length - 1] is read.
  const int handle = _matrix->getMatrixInfo()->getMatrixPtr()[length] + indexVector[length - 1];
  return _matrix->getMatrixData()[handle]->getValue();
}
long long BBMatrix::readMatrixElement32(int* values, int count, int* found) {
  std::vector<int> pairs;
  // An illegal dimension returns 0 and leaves *found unwritten.
  if (!splitPairs(_matrix, values, count, "readMatrixElement32", &pairs)) return 0;
  // Goes through the facade's own readMatrixElement, so the existence check and handle lookup
  // above apply to the pairs as well.
  return readMatrixElement(dataOrNull(pairs), static_cast<int>(pairs.size()), found);
}
ZET_FORWARD(int, deleteMatrixElement, (int* indexVector, int length, int leavesOnly), (indexVector, length, leavesOnly))
int BBMatrix::deleteMatrixElement32(int* values, int count, int leavesOnly) {
  std::vector<int> pairs;
  // Same split as the read: deletion works on the pair vector, with leavesOnly passed through
  // unchanged.
  if (!splitPairs(_matrix, values, count, "deleteMatrixElement32", &pairs)) return 0;
  return _matrix->deleteMatrixElement(dataOrNull(pairs), static_cast<int>(pairs.size()), leavesOnly);
}

ZET_FORWARD(int, updateMatrixWithMIDIFile, (char* path, int* noteCount), (path, noteCount))
int BBMatrix::updateMatrixWithMIDIFiles(char* path, int recursive, int* noteCount) {
  // The finder lives only on this stack frame. The list it returns is handed to learnSortedFiles,
  // which deletes it.
  ZetFileNameList finder;
  return learnSortedFiles(finder.getMidiFilesInFilePath(path, recursive, nullptr), noteCount,
                          [&](char* file, int* items) { _matrix->updateMatrixWithMIDIFile(file, items); });
}
ZET_FORWARD(int, updateMatrixWithKERNFile, (char* path, int* noteCount), (path, noteCount))
int BBMatrix::updateMatrixWithKERNFiles(char* path, int recursive, int* noteCount) {
  ZetFileNameList finder;
  return learnSortedFiles(finder.getKernFilesInFilePath(path, recursive, nullptr), noteCount,
                          [&](char* file, int* items) { _matrix->updateMatrixWithKERNFile(file, items); });
}
int BBMatrix::updateMatrixWithANSIFile(char* path, int* byteCount) {
  // A single ANSI file is always learned with 0 as the third argument.
  return _matrix->updateMatrixWithANSIFile(path, byteCount, 0);
}
int BBMatrix::updateMatrixWithANSIFiles(char* path, int recursive, int* byteCount) {
  // *byteCount is read here, before learnSortedFiles resets it, so the same pointer carries the
  // value for the third argument in and the summed byte count out.
  const int language = byteCount ? *byteCount : 0;
  ZetFileNameList finder;
  return learnSortedFiles(finder.getTextFilesInFilePath(path, recursive, nullptr), byteCount,
                          [&](char* file, int* items) { _matrix->updateMatrixWithANSIFile(file, items, language); });
}
ZET_FORWARD(int, updateMatrixWithLongINTSequence, (int* sequence, int n), (sequence, n))
ZET_FORWARD(int, updateMatrixWithLongINTSequenceExt,
            (int* sequence, int n, int matrixType, int coordinateDimension, int preProcessingType,
             int allowLargeIndices),
            (sequence, n, matrixType, coordinateDimension, preProcessingType, allowLargeIndices))
ZET_FORWARD(int, updateMatrixWithLongANSISequence, (int* text, int n), (text, n))
int BBMatrix::updateMatrixWithLongMIDISequence(int* items, int n, int* noteCount) {
  // Only the result of the sequence update is returned. The note count is derived from it here,
  // not reported by the matrix.
  const int result = _matrix->updateMatrixWithLongMIDISequence(items, n);
  // A result of exactly 1 counts all n items as learned; any other result reports 0.
  if (noteCount) *noteCount = result == 1 ? n : 0;
  return result;
}
ZET_FORWARD(int, removeOverDeterminedElements, (), ())
ZET_FORWARD(int, removeLongElements, (int maxLength), (maxLength))
ZET_FORWARD(int, updateMatrixFromBasicLevel, (int* original, int length), (original, length))

ZET_FORWARD(int, getEnableStopItem, (), ())
ZET_FORWARD(int, setEnableStopItem, (int value), (value))
ZET_FORWARD(int, getSuccessorMethod, (), ())
ZET_FORWARD(int, setSucessorMethod, (int method), (method))
ZET_FORWARD(int, initializeKernelSequenceWithOriginalSequence, (int* sequence, int length, int mode),
            (sequence, length, mode))
ZET_FORWARD(int*, readObjexFromMatrix, (double* probability, double* stopProbability), (probability, stopProbability))
ZET_FORWARD(int, readMidiObjexsAndWriteToMidiFile, (int count, char* path), (count, path))
ZET_FORWARD(int, readAnsiObjexsAndWriteToAnsiFile, (int count, char* path), (count, path))
ZET_FORWARD(int*, createPreviousLevelElementsFromOriginalSymbol, (int symbolID, int* length), (symbolID, length))
ZET_FORWARD(int**, createPreviousLevelObjexsFromOriginalSymbol, (int symbolID, int* numberOfObjexs),
            (symbolID, numberOfObjexs))
ZET_FORWARD(int, saveMatrixToDisk, (char* path), (path))

ZET_FORWARD(int, setDefaultMatrixPropertiesForSymbols, (char* name), (name))
ZET_FORWARD(int, setDefaultMatrixPropertiesForMIDIElementsCDim2NoteNumberAndQuanta, (char* name), (name))
ZET_FORWARD(int, setDefaultMatrixPropertiesForMIDIElementsCDim2NoteNumberAndModQuanta, (char* name), (name))
ZET_FORWARD(int, setDefaultMatrixPropertiesForANSIText, (char* name), (name))
ZET_FORWARD(int, setDefaultMatrixPropertiesForIntegerSeries, (char* name), (name))

ZET_FORWARD(int, setGlobalDefaultMatrixPropertiesForSymbols, (), ())
ZET_FORWARD(int, setGlobalDefaultMatrixPropertiesForMIDIElementsCDim2NoteNumberAndQuanta, (), ())
ZET_FORWARD(int, setGlobalDefaultMatrixPropertiesForMIDIElementsCDim2NoteNumberAndModQuanta, (), ())
ZET_FORWARD(int, setGlobalDefaultMatrixPropertiesForMIDIElementsTriple_NDMT, (), ())
ZET_FORWARD(int, setGlobalDefaultMatrixPropertiesForMIDIElementsGMQuadruple_NDMTS, (), ())
ZET_FORWARD(int, setGlobalDefaultMatrixPropertiesForANSIText, (), ())
ZET_FORWARD(int, setGlobalSymbolDefaultMatrixPropertiesForSymbols, (), ())
ZET_FORWARD(int, setGlobalDefaultMatrixPropertiesForIntegerSeries, (), ())

#define ZET_FORWARD_GLOBAL(Name) ZET_FORWARD(void, setGlobal##Name, (int value), (value))
ZET_FORWARD_GLOBAL(KeepSymbolsWhenRemoveOverdeterminedElements)
ZET_FORWARD_GLOBAL(IsPhraseMatrix)
ZET_FORWARD_GLOBAL(PreProcessingType)
ZET_FORWARD(void, setGlobalNameOfUpdateFile, (char* name), (name))
ZET_FORWARD_GLOBAL(MaxPhraseLengthForUpdateWithSequence)
ZET_FORWARD(void, setGlobalSymbolMaxPhraseLengthForUpdateWithSequence, (int value), (value))
ZET_FORWARD_GLOBAL(UseStartOfSequence)
ZET_FORWARD(void, setGlobalSymbolUseStartOfSequence, (int value), (value))
ZET_FORWARD_GLOBAL(UseEndOfSequence)
ZET_FORWARD(void, setGlobalSymbolUseEndOfSequence, (int value), (value))
ZET_FORWARD_GLOBAL(UsePhrasesForUpdateMatrixWithLongANSIText)
ZET_FORWARD_GLOBAL(SkillOutputLevel)
ZET_FORWARD_GLOBAL(SuccessorMethod)
ZET_FORWARD_GLOBAL(RestartWithTrueStartItem)
ZET_FORWARD_GLOBAL(EnableStopItem)
ZET_FORWARD_GLOBAL(IncludeOverdeterminedRules)
ZET_FORWARD_GLOBAL(AddUpdateInfo)
ZET_FORWARD_GLOBAL(MidiTimeSignatureNom)
ZET_FORWARD_GLOBAL(MidiTimeSignatureDenom)
ZET_FORWARD_GLOBAL(Language)
ZET_FORWARD_GLOBAL(MidiSubType)
void BBMatrix::setGlobalMidiSoundID(int value) { _matrix->setGlobalMidiSoundID(static_cast<ZetMatrixSoundID>(value)); }
// The int is cast to ZetMatrixSoundID unchecked, so an out-of-range number passes straight
// through.
ZET_FORWARD_GLOBAL(MidiNoteOnQuantization)
ZET_FORWARD_GLOBAL(MidiDurationQuantization)
ZET_FORWARD_GLOBAL(MidiTrackAnalyze)
void BBMatrix::setGlobalMusicStyle(int value) { _matrix->setGlobalMusicStyle(static_cast<ZetMatrixMusicStyle>(value)); }
// The music style, like the sound ID above, is cast from int to the matrix's enum type without a
// range check.
ZET_FORWARD_GLOBAL(MatrixType)
ZET_FORWARD_GLOBAL(AllowLargeIndices)
ZET_FORWARD_GLOBAL(CoordinateDimension)
ZET_FORWARD_GLOBAL(MemorySearchMethod)
#undef ZET_FORWARD_GLOBAL

int BBMatrix::applyGlobalMatrixProperties() {
  // The global properties are applied first, and the matrix's own KeepSymbols setting is then
  // overwritten with the global value. Swapping these two lines would let the apply step decide
  // that setting.
  const int result = _matrix->applyGlobalMatrixProperties();
  _matrix->setKeepSymbolsWhenRemoveOverdeterminedElements(_matrix->getGlobalKeepSymbolsWhenRemoveOverdeterminedElements());
  return result;
}

// ---- plain factories ----
namespace {
// A facade around the matrix a factory made; null (the matrix released) when either fails.
BBMatrix* facadeHolding(void* matrix) {
  // A null matrix from the factory yields a null facade and nothing to release.
  if (matrix == nullptr) return nullptr;
  BBMatrix* facade = new (std::nothrow) BBMatrix();
  if (facade == nullptr) {
    // When the facade cannot be allocated, the matrix is released here so it does not outlive the
    // failed call.
    deleteMatrixBB(matrix);
    return nullptr;
  }
  // The default construction made a matrix of its own; it gives way to this one.
  deleteMatrixBB(facade->getZetMatrix());
  // The facade takes over the factory's matrix, and its destructor will later release it.
  facade->setZetMatrix(matrix);
  return facade;
}
}  // namespace

extern "C" {
// The exported factories return untyped pointers, so the facade and outside callers share the same
// creation path.
void* createMatrixBB() { return createAndInitMatrix(); }
void* createMatrixWithFileBB(char* path, int option) { return createAndInitMatrixWithFile(path, option); }
void* createMatrixWithDebugParametersBB(int debugOutputDevice, int debugLevel, char* debugDirectory) {
  return createAndInitMatrixWithDebugParameters(debugOutputDevice, debugLevel, debugDirectory);
}
void deleteMatrixBB(void* matrix) { deleteMatrix(static_cast<ZetMatrix*>(matrix)); }

// Returns null both when the facade cannot be allocated and when its constructor got no matrix. In
// the second case the half-made facade is deleted first.
BBMatrix* createBBMatrix() {
  BBMatrix* facade = new (std::nothrow) BBMatrix();
  if (facade != nullptr && facade->getZetMatrix() == nullptr) {
    delete facade;
    return nullptr;
  }
  return facade;
}
// Matrices made from a file or with debug parameters are wrapped by facadeHolding, which releases
// the matrix if the facade fails.
BBMatrix* createBBMatrixWithFile(char* path, int option) { return facadeHolding(createMatrixWithFileBB(path, option)); }
BBMatrix* createBBMatrixWithDebugParameters(int debugOutputDevice, int debugLevel, char* debugDirectory) {
  return facadeHolding(createMatrixWithDebugParametersBB(debugOutputDevice, debugLevel, debugDirectory));
}
// Deleting the facade releases its matrix through the destructor.
void deleteBBMatrix(BBMatrix* facade) { delete facade; }
}
