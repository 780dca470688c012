// The kernel sequence of the current submatrix: initialisation from preprocessed and original
// items, and the handles it reaches.
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <cstring>
#include <vector>

#include "model/internal/reference_walks.h"
#include "model/kernel_preprocess_memo.h"
#include "model/medium_internal.h"
#include "zetmatrix/frame/debug.h"
#include "zetmatrix/frame/random.h"

// Returns 0 when there is no medium info; otherwise it returns whatever the info's reset gives for
// the current submatrix.
int ZetMatrixMedium::resetKernelSequence(int mode) {
  ZetMatrixMediumInfo* info = getMatrixMediumInfo();
  return info ? info->resetKernelSequence(_currentMatrixID, mode) : 0;
}

// Error codes: -1 means no info, a bad coordinate dimension, or a length that is not a multiple of
// it; -3 means a length above the matrix's maximum dimension; -4 means no kernel capacity or a
// failed growth; -5 means not a phrase matrix; -6 means a negative skill level.
int ZetMatrixMedium::initializeKernelSequenceWithPreProcessedSequence(int* sequence, int length) {
  ZetMatrixMediumInfo* info = getMatrixMediumInfo();
  if (info == nullptr) return -1;
  const int c = info->getCoordinateDimension();
  if (c < 1 || length % c != 0) return -1;
  if (length < 0 || length > info->getMaxDimOfMatrix()) return -3;
  if (info->getInternalLengthOfKernelPreProcessedSequence() < 1) return -4;
  if (info->getIsPhraseMatrix() != 1) return -5;
  const int skill = info->getSkillOutputLevel();
  if (skill < 0) return -6;
  // A null sequence counts as empty. The suffix search then tries nothing and returns -1, so the
  // kernel ends reset to the root below.
  if (sequence == nullptr) length = 0;
  if (length == 0) info->resetKernelSequence(_currentMatrixID, 0);

  // The longest suffix that is stored and has successors.
  int bestLength = 0;
  // Both searches return the handle of the longest suffix whose element has a written successor.
  // They stop at the first unusable suffix, or when the value count reaches skill or the whole
  // length. Its value count goes to bestLength.
  const int best = zet::referenceWalks() ? findKernelSuffix(sequence, length, skill, &bestLength)
                                         : findKernelSuffixIncrementally(sequence, length, skill, &bestLength);
  if (best < 0) {
    dbPrintf(1,
             "\n###initializeKernelSequenceWithPreProcessedSequence: warning: no part of input sequence found in "
             "matrix. Initializing with root-element...\n");
    info->resetKernelSequence(_currentMatrixID, 0);
    return info->getLengthOfKernelPreProcessedSequence();
  }
  // For example, with c = 2 and bestLength = 6, three items are copied.
  const int items = bestLength / c;
  // The suffix may lie inside the kernel array itself; take a copy before writing it there.
  std::vector<int> suffix(sequence + (length - bestLength), sequence + length);
  const int capacity = info->getInternalLengthOfKernelPreProcessedSequence();
  // Capacity must stay strictly above the item count. The grown size is forced to at least items +
  // 1 even when zetGrow returns less.
  if (items >= capacity) {
    int grown = zetGrow(items);
    if (grown <= items) grown = items + 1;
    if (!info->growKernelPreProcessed(grown)) {
      dbPrintf(0, "initializeKernelSequenceWithPreProcessedSequence: out of memory\n");
      return -4;
    }
    dbPrintf(1, "initializeKernelSequenceWithPreProcessedequence: kernelSequence enlarged from %d up to %d\n", capacity,
             grown);
  }
  int** kernel = info->getKernelPreProcessedSequence();
  // The kernel is stored by coordinate. kernel[x][i] is coordinate x of item i, so with c = 2 the
  // suffix {a,b,c,d} gives kernel[0] = {a,c} and kernel[1] = {b,d}.
  for (int i = 0; i < items; ++i)
    for (int x = 0; x < c; ++x) kernel[x][i] = suffix[static_cast<size_t>(i) * c + x];
  // Successor queries start from this handle, so it must name the element of exactly the items
  // just copied.
  info->setKernelMatrixHandle(best);
  info->setLengthOfKernelPreProcessedSequence(items);
  return items;
}

int ZetMatrixMedium::initializeKernelSequenceWithOriginalSequence(int* sequence, int length, int setInitialValues) {
  ZetMatrixMediumInfo* info = getMatrixMediumInfo();
  if (info == nullptr) return -1;
  const int c = info->getCoordinateDimension();
  if (c < 1) return -1;
  // Any memo of the previous kernel's preprocessed form no longer matches once the kernel is
  // replaced.
  if (_kernelPreprocessMemo) _kernelPreprocessMemo->clear();
  if (sequence == nullptr || length <= 0) return info->resetKernelSequence(_currentMatrixID, setInitialValues);
  const int type = info->getPreProcessingType();
  const int restore = sGetNumberOriginalItemsToRestoreFromPreprocessed(type);
  // The original may be the kernel itself (generation appends to it and starts again from it).
  std::vector<int> original(sequence, sequence + length);
  int processedLength = length;
  int* processed = nullptr;
  if (type != 0) {
    processed = getPreProcessedSequenceFromOriginalSequence(original.data(), length, &processedLength);
    if (processed == nullptr) {
      // A sequence long enough to yield a preprocessed item, but without a result, is a failure
      // rather than a short kernel.
      if (length / c >= restore + 1) return -1;
      // Too short to yield a preprocessed item: the items become the original kernel as they are.
      if (restore > info->getInternalLengthOfKernelOriginalSequence() && !info->growKernelOriginal(restore + 1))
        return -1;
      int** kernel = info->getKernelOriginalSequence();
      int** initial = info->getKernelOriginalSequenceInitialValues();
      for (int i = 0; i < restore && i < length / c; ++i)
        for (int x = 0; x < c; ++x) {
          kernel[x][i] = original[static_cast<size_t>(i) * c + x];
          if (setInitialValues == 1) initial[x][i] = kernel[x][i];
        }
      info->setLengthOfKernelOriginalSequence(restore);
      info->setLengthOfKernelPreProcessedSequence(0);
      return restore;
    }
  }
  bool kept = false;
  // With preprocessing type 0, the original serves as its own preprocessed form.
  const int result = kernelFromPreprocessedOriginal(original.data(), length, processed ? processed : original.data(),
                                                    processedLength, setInitialValues, 0, &kept);
  std::free(processed);
  // The next generation step may extend the preprocessed form of the kernel set here.
  if (kept && !zet::referenceWalks()) {
    if (!_kernelPreprocessMemo) _kernelPreprocessMemo = std::make_unique<zet::KernelPreprocessMemo>();
    const int items = info->getLengthOfKernelOriginalSequence();
    // The memo receives the last items * c values of the copy, which are exactly the values placed
    // in the original kernel.
    _kernelPreprocessMemo->assign(zet::preprocessSettingsOf(info), original.data() + (length - items * c), items * c);
  }
  return result;
}

// Sets the preprocessed kernel first, then derives from its item count how many trailing original
// items make up the original kernel. kept becomes true only when both are set. On a negative
// result the kernel is reset and the code is passed on.
int ZetMatrixMedium::kernelFromPreprocessedOriginal(const int* original, int length, int* processed,
                                                    int processedLength, int setInitialValues, int keptItems,
                                                    bool* kept) {
  *kept = false;
  ZetMatrixMediumInfo* info = getMatrixMediumInfo();
  const int c = info->getCoordinateDimension();
  const int type = info->getPreProcessingType();
  const int result = initializeKernelSequenceWithPreProcessedSequence(processed, processedLength);
  if (result < 0) {
    info->resetKernelSequence(_currentMatrixID, setInitialValues);
    return result;
  }
  const int kernelItems = info->getLengthOfKernelPreProcessedSequence();
  int start = 0;
  if (type <= 1000) {
    // For example, with processedLength = 10, three kernel items and c = 2, start is 4.
    start = processedLength - kernelItems * c;
    if (start < 0) {
      dbPrintf(0, type == 1000 ? "initializeKerneSequenceWithOriginalSequence: internal error2\n"
                               : "initializeKerneSequenceWithOriginalSequence: internal error1\n");
      start = 0;
    }
  } else if (zet::isMusicalType(type)) {
    int notes = 0;
    int** kernel = info->getKernelPreProcessedSequence();
    // Only items whose first coordinate is a note count. For example, 3 notes with c = 2 and
    // length = 20 give start = 12, so the kernel keeps 4 original items. Other types above 1000
    // keep start 0, which means the whole original.
    for (int i = 0; i < kernelItems; ++i) notes += kernel[0][i] != kZetNotNote;
    start = length - (notes + 1) * c;
    if (start < 0) {
      dbPrintf(0, "Upps, da weiss ich auch keinen Rat mehr!!!\n");
      return info->resetKernelSequence(_currentMatrixID, setInitialValues);
    }
  }
  const int items = (length - start) / c;
  if (items >= info->getInternalLengthOfKernelOriginalSequence()) {
    int grown = zetGrow(items);
    if (grown <= items) grown = items + 1;
    if (!info->growKernelOriginal(grown)) return -1;
  }
  int** kernel = info->getKernelOriginalSequence();
  int** initial = info->getKernelOriginalSequenceInitialValues();
  // Items that stand where they belong already are left alone.
  const int first = start == 0 && setInitialValues != 1 ? std::min(keptItems, items) : 0;
  for (int i = first; i < items; ++i)
    for (int x = 0; x < c; ++x) {
      kernel[x][i] = original[static_cast<size_t>(start) + static_cast<size_t>(i) * c + x];
      if (setInitialValues == 1) initial[x][i] = kernel[x][i];
    }
  info->setLengthOfKernelOriginalSequence(items);
  *kept = true;
  return items;
}

int* ZetMatrixMedium::getSuccessorHandlesFromKernelHandle(int* n) {
  // The count is zeroed first, so callers read 0 on every early return.
  if (n) *n = 0;
  ZetMatrixMediumInfo* info = getMatrixMediumInfo();
  if (info == nullptr) return nullptr;
  return getSuccessorHandlesFromMatrixHandle(info->getKernelMatrixHandle(), n);
}

int* ZetMatrixMedium::getTrueRootSuccessorHandlesFromKernelHandle(int* n) {
  if (n) *n = 0;
  ZetMatrixMediumInfo* info = getMatrixMediumInfo();
  if (info == nullptr) return nullptr;
  const int kernel = info->getKernelMatrixHandle();
  // Handles outside 0 to the stack pointer yield no list.
  if (kernel < 0 || kernel > getMatrixStackPointer()) return nullptr;
  int count = 0;
  int* handles = getSuccessorHandlesFromMatrixHandle(kernel, &count);
  int kept = 0;
  for (int i = 0; i < count; ++i)
    if (getMediumElement(handles[i])->_writeCountWithoutPredecessor > 0) handles[kept++] = handles[i];
  if (kept == 0) {
    // An empty filtered list is released here. Callers get either null or a list they must free.
    std::free(handles);
    return nullptr;
  }
  if (n) *n = kept;
  return handles;
}

int ZetMatrixMedium::getNumberOfSuccessorsFromKernelHandle() {
  ZetMatrixMediumInfo* info = getMatrixMediumInfo();
  return info ? getNumberOfSuccessorsFromMatrixHandle(info->getKernelMatrixHandle()) : 0;
}

// Recomputes the kernel handle from the flattened preprocessed kernel. When the info yields no
// vector, it falls back to the root of the current submatrix and stores that as the kernel handle.
int ZetMatrixMedium::updateAndGetMatrixKernelHandle() {
  ZetMatrixMediumInfo* info = getMatrixMediumInfo();
  if (info == nullptr) return -1;
  int length = 0, c = 0;
  int* flat = info->getKernelPreProcessedSequenceIndexVector(&length, &c);
  const int handle = flat ? getMatrixHandleFromElementVector(flat, length) : _currentMatrixID;
  std::free(flat);
  info->setKernelMatrixHandle(handle);
  return handle;
}
