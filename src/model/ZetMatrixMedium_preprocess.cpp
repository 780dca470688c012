// Preprocessing of the current submatrix's sequences, its inversion and the objex conversions.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "model/medium_internal.h"
#include "zetmatrix/frame/debug.h"

using zet::PreprocessSettings;

namespace {

// Code strings (types 1010, 1012, 1014): every run up to and including the end symbol is one
// original value; a last run without it counts as well. Returns the number of values written to
// out (at most count); a run that does not decode ends the result there.
int invertCodeRuns(const PreprocessSettings& s, const int* preprocessed, int count, int* out) {
  // Each run, excluding its end symbol, is decoded into one value. Example: with end symbol E,
  // [3,4,E,5] gives the runs [3,4] and [5], so 2 values. Two adjacent end symbols pass an empty
  // run.
  int written = 0;
  for (int start = 0; start < count;) {
    int end = start;
    while (end < count && preprocessed[end] != s.ocronEndSymbol) ++end;
    if (!zet::invertNumberCode(s, preprocessed + start, end - start, &out[written],
                               "getOriginalSequenceFromPreProcessedSequence"))
      break;
    ++written;
    // Skipping end + 1 steps over the end symbol. A last run without an end symbol makes end equal
    // count, which ends the loop.
    start = end + 1;
  }
  return written;
}

// Rebuilds original items: `first` holds the R original items that precede the first
// preprocessed item (item-major), `out` receives R + count items at most. Rest items of the
// musical types produce no item of their own; they carry their bar lines over to the next item.
// Returns the number of items written to out (R when the first inversion fails).
int invertSequence(const PreprocessSettings& s, const int* first, int restore, const int* preprocessed, int count,
                   int* out) {
  const int c = s.coordinates;
  // Code string types ignore `first`, `restore` and the coordinate count.
  if (zet::isOcronStringType(s.type)) return invertCodeRuns(s, preprocessed, count, out);
  if (restore > 0) std::memcpy(out, first, sizeof(int) * static_cast<size_t>(restore) * c);
  int written = restore;
  int rests = 0;
  const bool musical = zet::isMusicalType(s.type);
  for (int j = 0; j < count; ++j) {
    const int* item = preprocessed + static_cast<size_t>(j) * c;
    // Rest items are only counted. Their count reaches the next non-rest item's inversion and is
    // reset after it.
    if (musical && zet::isRestItem(item, c)) {
      ++rests;
      continue;
    }
    int* target = out + static_cast<size_t>(written) * c;
    std::memcpy(target, item, sizeof(int) * c);
    // previous points at the R items just before target. Example: R = 2 and written = 5 gives
    // items 3 and 4 of out.
    const int* previous = out + static_cast<size_t>(written - restore) * c;
    // When the inversion fails, the item already copied into out is not counted, and the result
    // ends before it.
    if (!zet::invertItem(s, target, previous, restore, rests)) break;
    rests = 0;
    ++written;
  }
  return written;
}

// Number codes and text normalisation need exactly one coordinate, and musical types need their
// own coordinate count. Beyond that, the accepted types are 0 to 999, text normalisation,
// identity, musical and number code types.
bool invertibleType(const PreprocessSettings& s) {
  if (s.type < 0 || s.coordinates < 1) return false;
  if ((zet::isNumberCodeType(s.type) || s.type == kZetPreprocessingTextNormalisation) && s.coordinates != 1)
    return false;
  if (zet::isMusicalType(s.type) && s.coordinates != zet::musicalCoordinates(s.type)) return false;
  return s.type <= 999 || s.type == kZetPreprocessingTextNormalisation || s.type == kZetPreprocessingIdentity ||
         zet::isMusicalType(s.type) || zet::isNumberCodeType(s.type);
}

// Makes one allocation: count row pointers followed by count * coordinates ints, with each row
// pointing into the tail. A single std::free of the result releases everything. A zero count still
// allocates one pointer's size.
int** newObjex(int count, int coordinates) {
  const size_t bytes =
      sizeof(int*) * static_cast<size_t>(count) + sizeof(int) * static_cast<size_t>(count) * coordinates;
  auto** objex = static_cast<int**>(std::malloc(bytes > 0 ? bytes : sizeof(int*)));
  if (objex == nullptr) return nullptr;
  int* values = reinterpret_cast<int*>(objex + count);
  for (int i = 0; i < count; ++i) objex[i] = values + static_cast<size_t>(i) * coordinates;
  return objex;
}
}  // namespace

int* ZetMatrixMedium::getPreProcessedSequenceFromOriginalSequence(int* sequence, int length, int* newLength) {
  int ignored = 0;
  // A null newLength is redirected to a local, so *newLength is 0 on every early return.
  if (newLength == nullptr) newLength = &ignored;
  *newLength = 0;
  ZetMatrixMediumInfo* info = getMatrixMediumInfo();
  if (info == nullptr) return nullptr;
  return zet::preprocessSequence(zet::preprocessSettingsOf(info), sequence, length, newLength);
}

long long* ZetMatrixMedium::getLongLongPreProcessedSequenceFromOriginalSequence(long long* sequence, int length,
                                                                                int* newLength) {
  int ignored = 0;
  if (newLength == nullptr) newLength = &ignored;
  *newLength = 0;
  ZetMatrixMediumInfo* info = getMatrixMediumInfo();
  if (info == nullptr) return nullptr;
  return zet::preprocessSequence64(zet::preprocessSettingsOf(info), sequence, length, newLength);
}

// Widens the ints into a temporary long long vector and passes it to the long long path. A null or
// empty input only logs a warning and returns null.
long long* ZetMatrixMedium::getLongLongPreProcessedSequenceFromOriginalIntSequence(int* sequence, int length,
                                                                                   int* newLength) {
  if (newLength) *newLength = 0;
  if (sequence == nullptr || length <= 0) {
    dbPrintf(0, "Warning from getProcessedSequence: originalSequence is empty\n");
    return nullptr;
  }
  std::vector<long long> wide(sequence, sequence + length);
  return getLongLongPreProcessedSequenceFromOriginalSequence(wide.data(), length, newLength);
}

// Inverts one item in place, using the last R items of the kernel original sequence as
// predecessors. The kernel is coordinate-major (kernel[c][i]) and is repacked item-major. Example:
// R = 2, 10 kernel items and one coordinate uses kernel[0][8] and kernel[0][9]. Returns the item
// on success, otherwise null.
int* ZetMatrixMedium::getNextOriginalObjexFromPreProcessedObjex(int* item) {
  ZetMatrixMediumInfo* info = getMatrixMediumInfo();
  if (item == nullptr || info == nullptr) return nullptr;
  const PreprocessSettings s = zet::preprocessSettingsOf(info);
  if (!invertibleType(s)) return nullptr;
  const int restore = sGetNumberOriginalItemsToRestoreFromPreprocessed(s.type);
  const int available = info->getLengthOfKernelOriginalSequence();
  if (restore > available) return nullptr;
  std::vector<int> previous(static_cast<size_t>(restore) * s.coordinates);
  int** kernel = info->getKernelOriginalSequence();
  for (int i = 0; i < restore; ++i)
    for (int c = 0; c < s.coordinates; ++c) previous[static_cast<size_t>(i) * s.coordinates + c] = kernel[c][available - restore + i];
  return zet::invertItem(s, item, previous.data(), restore, 0) ? item : nullptr;
}

// The predecessors are the R items ending at index, originalObjex[index - R + 1 .. index].
// Example: R = 2 and index = 5 uses items 4 and 5.
int* ZetMatrixMedium::getNextOriginalObjexFromPreProcessedObjexAndOriginalSequence(int** originalObjex, int index,
                                                                                    int length, int* item) {
  ZetMatrixMediumInfo* info = getMatrixMediumInfo();
  if (item == nullptr || info == nullptr) return nullptr;
  const PreprocessSettings s = zet::preprocessSettingsOf(info);
  if (!invertibleType(s)) return nullptr;
  // A negative index is refused explicitly only for musical types. For the others, index - R + 1 <
  // 0 refuses it whenever R > 0.
  if (zet::isMusicalType(s.type) && index < 0) {
    dbPrintf(0, "getNextOriginalObjecFromPreprocessedObjexAndOriginalSequence: index <0 not allowed\n");
    return nullptr;
  }
  const int restore = sGetNumberOriginalItemsToRestoreFromPreprocessed(s.type);
  // Types that need no predecessors invert the item without looking at originalObjex or index.
  if (restore == 0) return zet::invertItem(s, item, nullptr, 0, 0) ? item : nullptr;
  if (originalObjex == nullptr || index >= length || index - restore + 1 < 0) return nullptr;
  std::vector<int> previous(static_cast<size_t>(restore) * s.coordinates);
  for (int i = 0; i < restore; ++i) {
    const int* from = originalObjex[index - restore + 1 + i];
    if (from == nullptr) return nullptr;
    std::memcpy(&previous[static_cast<size_t>(i) * s.coordinates], from, sizeof(int) * s.coordinates);
  }
  return zet::invertItem(s, item, previous.data(), restore, 0) ? item : nullptr;
}

// Rebuilds original rows from preprocessed rows. The first R original rows serve as the starting
// prefix. In place, original must have rows for R + preprocessedCount items.
int** ZetMatrixMedium::getOriginalObjexSequenceFromPreProcessedObjexSequence(int** original, int originalCount,
                                                                             int capacity, int** preprocessed,
                                                                             int preprocessedCount, int* newCount,
                                                                             int inPlace) {
  if (newCount) *newCount = 0;
  ZetMatrixMediumInfo* info = getMatrixMediumInfo();
  if (info == nullptr || preprocessed == nullptr || preprocessedCount <= 0) return nullptr;
  const PreprocessSettings s = zet::preprocessSettingsOf(info);
  const int c = s.coordinates;
  if (!invertibleType(s)) return nullptr;
  const int restore = sGetNumberOriginalItemsToRestoreFromPreprocessed(s.type);
  if (originalCount < restore || (restore > 0 && original == nullptr)) return nullptr;
  if (inPlace == 1 && (original == nullptr || capacity < restore + preprocessedCount)) return nullptr;
  // Type 0 in place returns original unchanged and reports originalCount. The preprocessed rows
  // are not read.
  if (s.type == 0 && inPlace == 1) {
    if (newCount) *newCount = originalCount;
    return original;
  }
  // Both inputs are flattened item-major, because invertSequence works on flat buffers.
  std::vector<int> first(static_cast<size_t>(restore) * c), flatPre(static_cast<size_t>(preprocessedCount) * c);
  for (int i = 0; i < restore; ++i) std::memcpy(&first[static_cast<size_t>(i) * c], original[i], sizeof(int) * c);
  for (int j = 0; j < preprocessedCount; ++j)
    std::memcpy(&flatPre[static_cast<size_t>(j) * c], preprocessed[j], sizeof(int) * c);
  std::vector<int> out(static_cast<size_t>(restore + preprocessedCount) * c);
  // Type 0 copies the preprocessed rows as they are. Every other type yields up to R +
  // preprocessedCount items.
  const int written = s.type == 0 ? preprocessedCount
                                  : invertSequence(s, first.data(), restore, flatPre.data(), preprocessedCount, out.data());
  const int* source = s.type == 0 ? flatPre.data() : out.data();
  // In place, the result is written into the caller's existing rows of original. Otherwise a new
  // objex is allocated, which the caller frees with std::free.
  int** result = inPlace == 1 ? original : newObjex(written, c);
  if (result == nullptr) return nullptr;
  for (int i = 0; i < written; ++i) std::memcpy(result[i], source + static_cast<size_t>(i) * c, sizeof(int) * c);
  if (newCount) *newCount = written;
  return result;
}

// Flat form of the inversion: original holds the R prefix items item-major. count =
// preprocessedLength / c, so a trailing partial item is dropped. *newLength counts values, not
// items.
int* ZetMatrixMedium::getOriginalSequenceFromPreProcessedSequence(int* preprocessed, int preprocessedLength,
                                                                  int capacity, int* original, int originalLength,
                                                                  int* newLength, int inPlace) {
  if (newLength) *newLength = 0;
  ZetMatrixMediumInfo* info = getMatrixMediumInfo();
  if (info == nullptr || preprocessed == nullptr || preprocessedLength <= 0) return nullptr;
  const PreprocessSettings s = zet::preprocessSettingsOf(info);
  const int c = s.coordinates;
  if (!invertibleType(s)) return nullptr;
  const int restore = sGetNumberOriginalItemsToRestoreFromPreprocessed(s.type);
  const int count = preprocessedLength / c;
  if (count <= 0 || originalLength < restore * c || (restore > 0 && original == nullptr)) return nullptr;
  // In place, the preprocessed buffer itself receives the result, so it must hold (R + count) * c
  // values.
  if (inPlace == 1 && capacity < (restore + count) * c) return nullptr;
  std::vector<int> out(static_cast<size_t>(restore + count) * c);
  int written = count;
  if (s.type == 0)
    std::memcpy(out.data(), preprocessed, sizeof(int) * static_cast<size_t>(count) * c);
  else
    written = invertSequence(s, original, restore, preprocessed, count, out.data());
  const size_t values = static_cast<size_t>(written) * c;
  // A new result is a malloc buffer of at least one int, which the caller owns.
  int* result = inPlace == 1 ? preprocessed : static_cast<int*>(std::malloc(sizeof(int) * (values > 0 ? values : 1)));
  if (result == nullptr) return nullptr;
  std::memcpy(result, out.data(), sizeof(int) * values);
  if (newLength) *newLength = static_cast<int>(values);
  return result;
}

// n = length / c, so extra values are dropped. Example: length 7 with c = 2 gives 3 items, and the
// last value is ignored. Because the rows are contiguous, one memcpy fills all of them.
int** ZetMatrixMedium::getObjexSequenceFromFlatSequence(int* flat, int length, int* count) {
  if (count) *count = 0;
  ZetMatrixMediumInfo* info = getMatrixMediumInfo();
  if (info == nullptr) return nullptr;
  const int c = info->getCoordinateDimension();
  if (c < 1) {
    dbPrintf(0, "error from getObjexFromFlatSequence: coorddimension <0: %d\n", c);
    return nullptr;
  }
  if (flat == nullptr || length < c) return nullptr;
  const int n = length / c;
  int** objex = newObjex(n, c);
  if (objex == nullptr) return nullptr;
  std::memcpy(objex[0], flat, sizeof(int) * static_cast<size_t>(n) * c);
  if (count) *count = n;
  return objex;
}

// Returns a malloc buffer of count * c values. Any null row frees the buffer and returns null.
int* ZetMatrixMedium::getFlatSequenceFromObjexSequence(int** objex, int count, int* length) {
  if (length) *length = 0;
  ZetMatrixMediumInfo* info = getMatrixMediumInfo();
  if (info == nullptr || objex == nullptr || count <= 0) return nullptr;
  const int c = info->getCoordinateDimension();
  if (c < 1) return nullptr;
  auto* flat = static_cast<int*>(std::malloc(sizeof(int) * static_cast<size_t>(count) * c));
  if (flat == nullptr) return nullptr;
  for (int i = 0; i < count; ++i) {
    if (objex[i] == nullptr) {
      std::free(flat);
      return nullptr;
    }
    std::memcpy(flat + static_cast<size_t>(i) * c, objex[i], sizeof(int) * c);
  }
  if (length) *length = count * c;
  return flat;
}

namespace {
// The preprocessing of a container runs in a scratch submatrix: the first one above the highest
// occupied. Only its availability is checked; the transformation needs no state of it.
bool scratchSubmatrixAvailable(ZetMatrixMedium* matrix, const char* operation) {
  // Succeeds when at least one submatrix ID lies above the highest occupied one.
  if (matrix->getHighestOccupiedMatrixID() + 1 < matrix->getMaxNumberOfMatrices()) return true;
  dbPrintf(0, "error: %s(): no free sub matrix found...\n", operation);
  return false;
}
}  // namespace

// Uses the container's own preprocessing type and coordinate count, not those of the current
// submatrix. The copy goes one level up. Then the used type, the coordinate count and the first R
// original items are recorded at that level, and the result takes ownership of the processed
// buffer.
ZetMatrixSequenceIndexVector* ZetMatrixMedium::getPreProcessedZetIndexVectorFromOriginalIndexVector(
    ZetMatrixSequenceIndexVector* vector) {
  if (vector == nullptr) {
    dbPrintf(0, "error from getPreProcessedZetIndexVectorFromPreprocessedIndexVector: originalIndexVector = NULL!\n");
    return nullptr;
  }
  if (!scratchSubmatrixAvailable(this, "getPreProcessedZetIndexVectorFromOriginalIndexVector")) return nullptr;
  PreprocessSettings s;
  s.type = vector->getApplyPreprocessingType();
  s.coordinates = vector->getCoordDimension();
  int length = 0;
  int* processed = zet::preprocessSequence(s, vector->getIndexVector(), vector->getLengthOfIndexVector(), &length);
  if (processed == nullptr) return nullptr;
  ZetMatrixSequenceIndexVector* result = createZetMatrixSequenceIndexVector();
  if (result == nullptr || !result->setPropertiesFrom(vector) ||
      !result->setCurrentLevelOfPreprocOperations(vector->getCurrentLevelOfPreprocOperations() + 1)) {
    std::free(processed);
    deleteZetMatrixSequenceIndexVector(result);
    return nullptr;
  }
  result->_setUsedPreprocessingType(s.type);
  result->setCoordDimensionAfterPreproc(s.coordinates);
  // Counted in values (R * c), and capped at the input length.
  int originals = sGetNumberOriginalItemsToRestoreFromPreprocessed(s.type) * s.coordinates;
  if (originals > vector->getLengthOfIndexVector()) originals = vector->getLengthOfIndexVector();
  result->setOriginalIndexItems(vector->getIndexVector(), originals);
  result->setIndexVectorReference(processed, length);
  return result;
}

// Reverses the container's current level, using the type, coordinate count and original items
// stored at that level. It needs at least R * c stored original values.
ZetMatrixSequenceIndexVector* ZetMatrixMedium::getOriginalZetIndexVectorFromPreprocessedIndexVector(
    ZetMatrixSequenceIndexVector* vector) {
  static const char* const kName = "getOriginalZetIndexVectorFromPreprocessedIndexVector";
  if (vector == nullptr) {
    dbPrintf(0, "error from %s: preprocessedIndexVector = NULL!\n", kName);
    return nullptr;
  }
  const int level = vector->getCurrentLevelOfPreprocOperations();
  if (level < 0) {
    dbPrintf(0, "error from %s: cannot perform inverse preproc because vector is original!\n", kName);
    return nullptr;
  }
  PreprocessSettings s;
  s.type = vector->getUsedPreprocessingType();
  s.coordinates = vector->getCoordDimensionAfterPreproc();
  if (s.coordinates <= 0) {
    dbPrintf(0, "error from %s: cannot perform inverse preproc because coordDimension = 0!\n", kName);
    return nullptr;
  }
  if (!scratchSubmatrixAvailable(this, kName)) return nullptr;
  if (!invertibleType(s)) return nullptr;
  const int restore = sGetNumberOriginalItemsToRestoreFromPreprocessed(s.type);
  if (vector->getNumberOfOriginalItemsNeededForInversePreProcess() < restore * s.coordinates) {
    dbPrintf(0,
             "error: getPreProcessedZetIndexVectorFromOriginalIndexVector(): lengthOfOriginalObjexStartSequence < "
             "requiredLengthOfStartSequence\n");
    return nullptr;
  }
  // A trailing partial item is dropped from the count.
  const int count = vector->getLengthOfIndexVector() / s.coordinates;
  if (vector->getIndexVector() == nullptr || count <= 0) {
    dbPrintf(0,
             "error: getPreProcessedZetIndexVectorFromOriginalIndexVector(): preprocessedObjexSequence = NULL or "
             "length = 0..\n");
    return nullptr;
  }
  std::vector<int> out(static_cast<size_t>(restore + count) * s.coordinates);
  const int written = invertSequence(s, vector->getOriginalIndexItems(), restore, vector->getIndexVector(), count,
                                     out.data());
  ZetMatrixSequenceIndexVector* result = createZetMatrixSequenceIndexVector();
  if (result == nullptr || !result->setPropertiesFrom(vector) ||
      !result->setIndexVector(out.data(), written * s.coordinates)) {
    deleteZetMatrixSequenceIndexVector(result);
    return nullptr;
  }
  // From level 0 this gives -1, which marks the result as an original sequence.
  result->setCurrentLevelOfPreprocOperations(level - 1);
  return result;
}
