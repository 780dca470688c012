// The kernel sequence held by the medium information record: the neutral reset and the exports
// as flat and objex vectors.
#include <cstdlib>
#include <cstring>

#include "zetmatrix/frame/debug.h"
#include "zetmatrix/model/ZetMatrixMediumInfo.h"
#include "zetmatrix/model/preprocessing.h"

namespace {
// The neutral item of a matrix type, or null when the type has none (text and unknown types keep
// whatever the arrays hold).
const int* neutralItem(int matrixType, int* count) {
  // Types 0 and 2 get this array, so up to 64 coordinates can take a zero; the caller reads only
  // the first min(coordinates, count) entries.
  static const int kZero[64] = {};
  static const int kNoteAndQuanta[2] = {65, 0};
  // kTriple repeats the two values of kNoteAndQuanta and adds a third; kQuadruple adds a trailing
  // zero to kTriple.
  static const int kTriple[3] = {65, 0, 3072};
  static const int kQuadruple[4] = {65, 0, 3072, 0};
  // Type 3 is printed as text elsewhere. It falls to the default with every other unlisted type,
  // giving count 0 and null.
  switch (matrixType) {
    case 0:
    case 2:
      *count = 64;
      return kZero;
    case 1:
      *count = 2;
      return kNoteAndQuanta;
    case 4:
      *count = 3;
      return kTriple;
    case 5:
      *count = 4;
      return kQuadruple;
    default:
      *count = 0;
      return nullptr;
  }
}

// Flat item-major copy of `items` items of a coordinate-major kernel array (skipping `first`).
int* flatten(int32_t** array, int coordinates, int first, int items, int* length, int* coordDim) {
  // The outputs are set before the checks, so a null return always comes with length 0 while
  // coordDim still reports the coordinate count.
  if (length) *length = 0;
  if (coordDim) *coordDim = coordinates;
  if (array == nullptr || coordinates <= 0 || items <= 0) return nullptr;
  // The caller owns the buffer and releases it with std::free. Example: coordinates 2, items 3,
  // first 0 gives a1=(array[0][0], array[1][0]), then item 1, then item 2. Item 1 coordinate 1
  // lands at flat[1*2+1] = flat[3].
  auto* flat = static_cast<int*>(std::malloc(sizeof(int) * static_cast<size_t>(coordinates) * items));
  if (flat == nullptr) return nullptr;
  for (int i = 0; i < items; ++i)
    for (int c = 0; c < coordinates; ++c) flat[i * coordinates + c] = array[c][first + i];
  if (length) *length = coordinates * items;
  return flat;
}

// One allocation holds the row-pointer table followed by the values, so a single std::free
// releases the whole objex vector. Unlike flatten, zero items is accepted and yields a non-null
// table with *n = 0.
int** objexOf(int32_t** array, int coordinates, int items, int* n, int* coordDim) {
  if (n) *n = 0;
  if (coordDim) *coordDim = coordinates;
  if (array == nullptr || coordinates <= 0 || items < 0) return nullptr;
  const size_t bytes = sizeof(int*) * static_cast<size_t>(items) + sizeof(int) * static_cast<size_t>(items) * coordinates;
  // With zero items the byte count is 0, so one pointer's worth is requested to still get a
  // distinct block.
  auto** objex = static_cast<int**>(std::malloc(bytes > 0 ? bytes : sizeof(int*)));
  if (objex == nullptr) return nullptr;
  // The values start right after the items row pointers.
  int* values = reinterpret_cast<int*>(objex + items);
  for (int i = 0; i < items; ++i) {
    // Row i points coordinates ints further per item, e.g. coordinates 3 puts row 2 at values+6.
    objex[i] = values + static_cast<size_t>(i) * coordinates;
    for (int c = 0; c < coordinates; ++c) objex[i][c] = array[c][i];
  }
  if (n) *n = items;
  return objex;
}
}  // namespace

// Returns the new original length, or 0 when growing fails. restore is how many original items the
// preprocessing needs as context; the original arrays are grown to hold at least restore+1 items.
int ZetMatrixMediumInfo::resetKernelSequence(int handle, int mode) {
  const int restore = sGetNumberOriginalItemsToRestoreFromPreprocessed(_preProcessingType);
  const int coordinates = _kernelCoordinates;
  if (restore > _internalLengthOfKernelOriginalSequence && !growKernelOriginal(restore + 1)) {
    dbPrintf(0, "resetKernelSequence: out of memory\n");
    return 0;
  }
  // Mode 1, or too few original items for the needed context, writes the neutral item into the
  // first restore slots of both the original and initial-values arrays. Example: matrix type 4, 3
  // coordinates, restore 2 puts kTriple[c] at positions 0 and 1 of coordinate c.
  if (mode == 1 || (restore > 0 && _lengthOfKernelOriginalSequence < restore)) {
    int count = 0;
    const int* neutral = neutralItem(_matrixType, &count);
    // Without a neutral item the arrays keep their contents, yet the length is still set to
    // restore.
    if (neutral != nullptr && _kernelOriginalSequence != nullptr) {
      for (int c = 0; c < coordinates && c < count; ++c)
        for (int i = 0; i < restore; ++i) {
          _kernelOriginalSequence[c][i] = neutral[c];
          _kernelOriginalSequenceInitialValues[c][i] = neutral[c];
        }
    }
    _lengthOfKernelOriginalSequence = restore;
  } else {
    // Otherwise the preprocessed tail is dropped. Example: 7 original and 5 preprocessed items
    // keep 2; a negative difference is logged and clamped to 0.
    const int kept = _lengthOfKernelOriginalSequence - _lengthOfKernelPreProcessedSequence;
    if (kept < 0) {
      dbPrintf(8,
               "initializeKernelSequenceWithObjectOriginalSequence(): _lengthOfKernelOriginalSequence(%d) - "
               "_lengthOfKernelPreProcessedSequence(%d)) <0)\n",
               _lengthOfKernelOriginalSequence, _lengthOfKernelPreProcessedSequence);
    }
    _lengthOfKernelOriginalSequence = kept < 0 ? 0 : kept;
  }
  _lengthOfKernelPreProcessedSequence = 0;
  _kernelMatrixHandle = handle;
  // The arrays are never shrunk below the kept original items (they would lose them).
  for (int c = 0; c < coordinates && _kernelPreProcessedSequence != nullptr; ++c) {
    // Each coordinate's kept original items are reloaded from the initial values, undoing items
    // appended since. Both steps run only when the preprocessed arrays exist.
    _kernelPreProcessedSequence[c][0] = 0;
    std::memcpy(_kernelOriginalSequence[c], _kernelOriginalSequenceInitialValues[c],
                sizeof(int32_t) * static_cast<size_t>(_lengthOfKernelOriginalSequence));
  }
  return _lengthOfKernelOriginalSequence;
}

int* ZetMatrixMediumInfo::getKernelOriginalSequenceFlatIndexVector(int* length, int* coordDim) {
  return flatten(_kernelOriginalSequence, _kernelCoordinates, 0, _lengthOfKernelOriginalSequence, length, coordDim);
}

int* ZetMatrixMediumInfo::getKernelOriginalSequenceInitialValuesFlatIndexVector(int* length, int* coordDim) {
  // Only the items kept by a reset count as initial values. When the difference is zero or
  // negative, flatten returns null with length 0.
  const int initial = _lengthOfKernelOriginalSequence - _lengthOfKernelPreProcessedSequence;
  return flatten(_kernelOriginalSequenceInitialValues, _kernelCoordinates, 0, initial, length, coordDim);
}

int* ZetMatrixMediumInfo::getKernelPreProcessedSequenceIndexVector(int* length, int* coordDim) {
  return flatten(_kernelPreProcessedSequence, _kernelCoordinates, 0, _lengthOfKernelPreProcessedSequence, length,
                 coordDim);
}

// The caller frees the single-block result with std::free; the same holds for the two methods
// below.
int** ZetMatrixMediumInfo::createKernelOriginalSequenceObjexVector(int* n, int* coordDim) {
  return objexOf(_kernelOriginalSequence, _kernelCoordinates, _lengthOfKernelOriginalSequence, n, coordDim);
}

int** ZetMatrixMediumInfo::createKernelPreprocessedSequenceObjexVector(int* n, int* coordDim) {
  return objexOf(_kernelPreProcessedSequence, _kernelCoordinates, _lengthOfKernelPreProcessedSequence, n, coordDim);
}

int** ZetMatrixMediumInfo::createKernelOriginalSequenceInitialValuesObjexVector(int* n, int* coordDim) {
  // Clamped because objexOf rejects a negative count but returns an empty table for zero.
  const int initial = _lengthOfKernelOriginalSequence - _lengthOfKernelPreProcessedSequence;
  return objexOf(_kernelOriginalSequenceInitialValues, _kernelCoordinates, initial < 0 ? 0 : initial, n, coordDim);
}
