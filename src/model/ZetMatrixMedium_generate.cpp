// Generation: the choice of a successor of the kernel element, its conversion back into an
// original item, and the generation step with stop handling.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "model/kernel_preprocess_memo.h"
#include "model/medium_internal.h"
#include "zetmatrix/frame/debug.h"
#include "zetmatrix/frame/random.h"
#include "model/internal/item_printing.h"
#include "model/internal/reference_walks.h"

namespace {
// Consecutive rest items after which generation gives up (a rest loop in the learned material).
constexpr int kMaxRestsInARow = 33;

// The optional outputs of a choice, pointed at local stand-ins when the caller passes null.
struct ChoiceOutputs {
  double ignoredProbability = 0, ignoredStop = 0;
  int ignoredHandle = -1;
  // The pointers are taken by reference so the caller's own locals are redirected. Only *handle is
  // reset, to -1, which a stop or failure leaves in place.
  ChoiceOutputs(double*& probability, double*& stopProbability, int*& handle) {
    if (probability == nullptr) probability = &ignoredProbability;
    if (stopProbability == nullptr) stopProbability = &ignoredStop;
    if (handle == nullptr) handle = &ignoredHandle;
    *handle = -1;
  }
};

// Frees the successor list on every return path of the choice; freeing null does nothing.
struct HandleList {
  int* handles = nullptr;
  int count = 0;
  ~HandleList() { std::free(handles); }
};
}  // namespace

// Picks a successor of the kernel's matrix element and copies its preprocessed item into
// _itemBuffer, which the next call overwrites. It returns null on a stop, on a dead end or on an
// error. Only a stop or a dead end clears the kernel, and only when updateKernel is 1; errors
// leave it as it was.
int* ZetMatrixMedium::getNextPreProcessedObjectItemFromMatrix(int successorIndex, int updateKernel,
                                                              int successorMethod, int trueStartItemMode,
                                                              double* probability, double* stopProbability,
                                                              int* handle) {
  ChoiceOutputs outputs(probability, stopProbability, handle);
  ZetMatrixMediumInfo* info = getMatrixMediumInfo();
  if (info == nullptr) return nullptr;
  // successorIndex -1 means the method chooses; 0 or more selects that successor directly.
  if (successorMethod < 1 || successorMethod > 3 || successorIndex < -1) {
    dbPrintf(0, "illegal suucessorMethod or successor index\n");
    return nullptr;
  }
  auto resetIfUpdating = [&]() {
    if (updateKernel == 1) initializeKernelSequenceWithPreProcessedSequence(nullptr, 0);
  };
  const int kernelHandle = info->getKernelMatrixHandle();
  const ZetMatrixMediumElement* kernel = isValidPosition(kernelHandle) ? getMediumElement(kernelHandle) : nullptr;
  HandleList list;
  if (kernel != nullptr) {
    // True root successors are used only while no preprocessed item has been generated yet; if
    // there are none, the element's ordinary successors are used.
    if (trueStartItemMode == 1 && info->getLengthOfKernelPreProcessedSequence() == 0) {
      list.handles = getTrueRootSuccessorHandlesFromKernelHandle(&list.count);
      if (list.handles == nullptr)
        dbPrintf(0, "warning:getNextObjectItemFromMatrix(trueStartItem):successorList = 0\n");
    }
    if (list.handles == nullptr) list.handles = getSuccessorHandlesFromMatrixHandle(kernelHandle, &list.count);
  }
  if (list.handles == nullptr || list.count == 0) {
    resetIfUpdating();
    return nullptr;
  }
  const int n = list.count;
  // An out-of-range index returns null without clearing the kernel.
  if (successorIndex != -1 && successorIndex >= n) {
    dbPrintf(0, "sucessorIndex (%d) out of range. max allowed: %d\n", successorIndex, n - 1);
    return nullptr;
  }
  // The share of the kernel element's writes that had no successor, e.g. 10 writes with 7 followed
  // gives 0.3. The kernel is non-null here because a successor list was found. In true-start mode
  // stopping is never chosen.
  double stopHere = kernel->_writeCount > 0 ? static_cast<double>(kernel->_writeCount - kernel->_writeCountWithSuccessor) /
                                                  kernel->_writeCount
                                            : 0.0;
  if (trueStartItemMode == 1) stopHere = 0.0;
  if (kernel->_writeCountWithSuccessor == 0) {
    resetIfUpdating();
    return nullptr;
  }
  std::vector<double> p(static_cast<size_t>(n)), cumulative(static_cast<size_t>(n));
  double total = 0.0;
  // Normally p[i] is the successor's writes over the kernel's writes with a successor, e.g. counts
  // 4 and 3 over 7 give 4/7 and 3/7, cumulative 0.571 and 1.0. In true-start mode writes without a
  // predecessor over the kernel's writes are used, falling back to plain writes.
  for (int i = 0; i < n; ++i) {
    const ZetMatrixMediumElement* s = getMediumElement(list.handles[i]);
    if (trueStartItemMode == 1) {
      if (kernel->_writeCount < 1) {
        if (kernel->_writeCount == 0)
          dbPrintf(0, "getNextObjectItemFromMatrix(): can not compute probability (writeCountFromRoot =0)\n");
        p[i] = 0.0;
      } else if (s->_writeCountWithoutPredecessor < 1) {
        dbPrintf(0, "getNextObjectItemFromMatrix(): can not compute probability (writeCountWithoutPredecessor=0!\n");
        p[i] = static_cast<double>(s->_writeCount) / kernel->_writeCount;
      } else {
        p[i] = static_cast<double>(s->_writeCountWithoutPredecessor) / kernel->_writeCount;
      }
    } else {
      if (s->_writeCount < 1) {
        dbPrintf(0, "getNextObjectItemFromMatrix(): can not compute probability (writeCount=0!)\n");
        return nullptr;
      }
      p[i] = static_cast<double>(s->_writeCount) / kernel->_writeCountWithSuccessor;
    }
    // A zero probability, including the one set when the kernel has no writes, aborts the choice,
    // as does one above 1.
    if (p[i] > 1.0 || p[i] == 0.0) {
      dbPrintf(0, "getSuccessor: Warning: illegal probability: %lf\n", p[i]);
      return nullptr;
    }
    total += p[i];
    cumulative[i] = total;
  }
  // The last cumulative value is pinned to 1 so any draw below 1 finds an entry. A total below 1
  // is renormalised: 0.2 and 0.3 (total 0.5) become 0.4 and 0.6, cumulative 0.4 and 1.0.
  if (std::abs(total - 1.0) < 1e-7) {
    cumulative[n - 1] = 1.0;
  } else if (total > 1.0) {
    dbPrintf(0, "GetSuccessor: error: probabilityIntegral >1.0: %lf !\n", total);
    return nullptr;
  } else {
    for (int i = 0; i < n; ++i) {
      p[i] /= total;
      cumulative[i] /= total;
    }
    cumulative[n - 1] = 1.0;
  }
  const bool enableStop = info->getEnableStopItem() == 1;
  int chosen = 0;
  // Method 1 stops when stopping is at least as likely as not, else takes the most probable
  // successor, the first one winning ties. Method 2 takes the middle index, e.g. 2 for n of 5 or
  // 4. Method 3 draws once for stopping and once more to pick a successor.
  if (successorIndex == -1) {
    if (successorMethod == 1) {
      if (stopHere >= 0.5 && enableStop) {
        *probability = *stopProbability = stopHere;
        resetIfUpdating();
        return nullptr;
      }
      for (int i = 1; i < n; ++i)
        if (p[i] > p[chosen]) chosen = i;
    } else if (successorMethod == 2) {
      chosen = n / 2;
    } else {
      // The random value is divided by 2147483647 to give a fraction for comparison with the
      // probabilities.
      const double r1 = static_cast<double>(getSuccessorRandomValue()) / 2147483647.0;
      if (stopHere > r1 && enableStop) {
        *probability = *stopProbability = stopHere;
        resetIfUpdating();
        return nullptr;
      }
      const double r2 = static_cast<double>(getSuccessorRandomValue()) / 2147483647.0;
      chosen = 0;
      // The first entry whose cumulative value exceeds the draw wins, e.g. cumulative 0.571 and
      // 1.0 with r2 = 0.6 picks index 1.
      for (int i = 0; i < n; ++i)
        if (cumulative[i] > r2) {
          chosen = i;
          break;
        }
    }
  } else {
    chosen = successorIndex;
  }
  *probability = p[chosen];
  *handle = list.handles[chosen];
  const ZetMatrixMediumElement* s = getMediumElement(*handle);
  *stopProbability = static_cast<double>(s->_writeCount - s->_writeCountWithSuccessor) / s->_writeCount;
  const int c = info->getCoordinateDimension();
  std::memcpy(_itemBuffer, getObjexFromMatrixHandle(*handle), sizeof(int) * static_cast<size_t>(c));
  // A failed kernel update returns null even though _itemBuffer already holds the item.
  if (updateKernel == 1 && !appendPreprocessedToKernel(_itemBuffer)) return nullptr;
  return _itemBuffer;
}

// Rebuilds the whole preprocessed kernel from its flat export plus the item, so each call costs
// time in the kernel's length. Success means the re-initialisation returned 0 or more.
bool ZetMatrixMedium::appendPreprocessedToKernel(const int* item) {
  ZetMatrixMediumInfo* info = getMatrixMediumInfo();
  const int c = info->getCoordinateDimension();
  int length = 0, ignored = 0;
  int* flat = info->getKernelPreProcessedSequenceIndexVector(&length, &ignored);
  std::vector<int> kernel(flat, flat + length);
  std::free(flat);
  kernel.insert(kernel.end(), item, item + c);
  return initializeKernelSequenceWithPreProcessedSequence(kernel.data(), static_cast<int>(kernel.size())) >= 0;
}

bool ZetMatrixMedium::appendOriginalToKernel(const int* item) {
  ZetMatrixMediumInfo* info = getMatrixMediumInfo();
  const int c = info->getCoordinateDimension();
  // The kernel the memo was built from, followed by the item: its preprocessed form extended by
  // the item's values stands for the preprocessing of the whole kernel.
  const int items = info->getLengthOfKernelOriginalSequence();
  // The memo path runs only when reference walks are off, a memo exists, an item is given and the
  // kernel is not empty. holds must confirm that the memo matches the current settings and kernel.
  if (!zet::referenceWalks() && _kernelPreprocessMemo && item != nullptr && items > 0) {
    zet::KernelPreprocessMemo& memo = *_kernelPreprocessMemo;
    if (memo.holds(zet::preprocessSettingsOf(info), info->getKernelOriginalSequence(), items) && memo.append(item)) {
      bool kept = false;
      const int result = kernelFromPreprocessedOriginal(memo.original(), memo.originalLength(),
                                                        const_cast<int*>(memo.processed()), memo.processedLength(), 0,
                                                        items, &kept);
      // When the kernel was kept, the memo receives the count of its leading items that lie beyond
      // the kernel's new length, e.g. 6 memo items and a 4-item kernel pass 2; otherwise it is
      // cleared.
      if (kept)
        memo.keepFrom(memo.originalLength() / c - info->getLengthOfKernelOriginalSequence());
      else
        memo.clear();
      return result >= 0;
    }
  }
  // Full rebuild from the exported original kernel. A null item re-initialises the kernel
  // unchanged.
  int length = 0, ignored = 0;
  int* flat = info->getKernelOriginalSequenceFlatIndexVector(&length, &ignored);
  std::vector<int> kernel(flat, flat + length);
  std::free(flat);
  if (item != nullptr) kernel.insert(kernel.end(), item, item + c);
  return initializeKernelSequenceWithOriginalSequence(kernel.data(), static_cast<int>(kernel.size()), 0) >= 0;
}

// Draws a preprocessed successor, skips rests in musical types, converts the result back to an
// original item using the kernel's last items, and then updates the original kernel if asked.
int* ZetMatrixMedium::chooseOriginalItem(bool first, int successorIndex, int updateKernel, int successorMethod,
                                         double* probability, double* stopProbability, int* handle) {
  ZetMatrixMediumInfo* info = getMatrixMediumInfo();
  if (info == nullptr) return nullptr;
  const char* name = first ? "getFirstOriginalObjecFromMatrix" : "getNextOriginalObjecFromMatrix";
  if (info->getLengthOfKernelOriginalSequence() < 0) {
    dbPrintf(0, "error %s: lengthOfKernelOriginalSequence <0: %d\n", name, info->getLengthOfKernelOriginalSequence());
    return nullptr;
  }
  if (first) {
    if (info->getLengthOfKernelPreProcessedSequence() != 0)
      dbPrintf(1, "warning: getFirstOriginalItem will reset Kernelsequence...\n");
    // The first item starts from a reset kernel whose handle becomes the current matrix ID, and
    // mode 0 keeps any original items that already exist.
    info->resetKernelSequence(_currentMatrixID, 0);
  }
  const int c = info->getCoordinateDimension();
  // True root successors are used only for the first item when the method chooses.
  const int trueStart = first && successorIndex == -1 ? 1 : 0;
  // The draw itself never updates the kernel; the update happens below, once the item has been
  // converted back.
  int* item = getNextPreProcessedObjectItemFromMatrix(successorIndex, 0, successorMethod, trueStart, probability,
                                                      stopProbability, handle);
  // A rest stands for a bar line; the next note after it lies that many bars later.
  int rests = 0;
  // Each rest is appended to the preprocessed kernel and counted, and the next draw uses
  // true-start mode. Hitting the limit returns null before the update step below, so the appended
  // rests stay in the kernel.
  if (zet::isMusicalType(info->getPreProcessingType()) && successorIndex == -1) {
    while (item != nullptr && item[0] == kZetNotNote) {
      ++rests;
      if (rests >= kMaxRestsInARow) {
        dbPrintf(0,
                 "error from getNextOriginalObjecFromMatrix: stuck in while loop while (successorPreProcessedObjex[0] "
                 "== ZetNotNote)\n");
        return nullptr;
      }
      appendPreprocessedToKernel(item);
      item = getNextPreProcessedObjectItemFromMatrix(-1, 0, successorMethod, 1, probability, stopProbability, handle);
    }
  }
  if (item != nullptr) {
    // Conversion needs the last restore original items, item-major: restore 2, 5 items available
    // and 2 coordinates take items 3 and 4. Too few items or a negative type yields null.
    const zet::PreprocessSettings s = zet::preprocessSettingsOf(info);
    const int restore = sGetNumberOriginalItemsToRestoreFromPreprocessed(s.type);
    const int available = info->getLengthOfKernelOriginalSequence();
    std::vector<int> previous(static_cast<size_t>(restore) * c);
    int** kernel = info->getKernelOriginalSequence();
    bool ok = restore <= available && (s.type >= 0);
    for (int i = 0; ok && i < restore; ++i)
      for (int x = 0; x < c; ++x) previous[static_cast<size_t>(i) * c + x] = kernel[x][available - restore + i];
    if (!ok || !zet::invertItem(s, item, previous.data(), restore, rests)) item = nullptr;
  }
  // With updating on, a null result clears the original kernel. A first item re-seeds the kernel
  // from the kept initial values plus the item; a later item is appended.
  if (updateKernel == 1) {
    if (item == nullptr) {
      initializeKernelSequenceWithOriginalSequence(nullptr, 0, 0);
    } else if (first) {
      // The kept initial items followed by the new one.
      int length = 0, ignored = 0;
      int* flat = info->getKernelOriginalSequenceInitialValuesFlatIndexVector(&length, &ignored);
      std::vector<int> kernel(flat, flat + length);
      std::free(flat);
      kernel.insert(kernel.end(), item, item + c);
      initializeKernelSequenceWithOriginalSequence(kernel.data(), static_cast<int>(kernel.size()), 0);
    } else {
      appendOriginalToKernel(item);
    }
  }
  return item;
}

int* ZetMatrixMedium::getNextOriginalObjectItemFromMatrix(int successorIndex, int updateKernel, int successorMethod,
                                                          double* probability, double* stopProbability, int* handle) {
  return chooseOriginalItem(false, successorIndex, updateKernel, successorMethod, probability, stopProbability, handle);
}

int* ZetMatrixMedium::getFirstOriginalObjectItemFromMatrix(int successorIndex, int updateKernel, int successorMethod,
                                                           double* probability, double* stopProbability, int* handle) {
  return chooseOriginalItem(true, successorIndex, updateKernel, successorMethod, probability, stopProbability, handle);
}

// One generation step: it handles a stop left pending by the previous step, chooses the first or
// next original item, and decides whether the following step should stop.
int* ZetMatrixMedium::generationStep(int successorIndex, int updateKernel, bool automatic, double* probability,
                                     double* stopProbability, int* handle) {
  ChoiceOutputs outputs(probability, stopProbability, handle);
  ZetMatrixMediumInfo* info = getMatrixMediumInfo();
  const int id = _currentMatrixID;
  // Nothing is generated for a matrix without write elements or with an ID outside the header's
  // range.
  if (info == nullptr || info->getNumberOfWriteElements() <= 0 || id < 0 || id >= getMaxNumberOfMatrices())
    return nullptr;
  const bool enableStop = info->getEnableStopItem() == 1;
  // This zero is set before the choice, and any chosen item overwrites it with its own stop
  // chance.
  if (!enableStop) *stopProbability = 0.0;
  // A stop flagged by the previous step is consumed here: this call reports probability 1 and
  // returns no item, so a stop takes a whole call.
  if (enableStop && _matrixFileHeader->getStopFlag(id)) {
    _matrixFileHeader->setStopFlag(id, 0);
    *probability = *stopProbability = 1.0;
    return nullptr;
  }
  const int method = info->getSuccessorMethod();
  int* item = nullptr;
  while (true) {
    const bool fromScratch = info->getLengthOfKernelPreProcessedSequence() == 0;
    // The first-item path, with its true-start choice, is used only on an empty preprocessed
    // kernel when restarting with a true start item is enabled.
    if (fromScratch && info->getRestartWithTrueStartItem() == 1)
      item = getFirstOriginalObjectItemFromMatrix(successorIndex, updateKernel, method, probability, stopProbability,
                                                  handle);
    else
      item = getNextOriginalObjectItemFromMatrix(successorIndex, updateKernel, method, probability, stopProbability,
                                                 handle);
    // A retry happens only without stop items, from a non-empty kernel and with updating. It
    // relies on the failed attempt having cleared the kernel, so a failure from scratch ends the
    // loop.
    if (item != nullptr) break;
    // Without stop items a dead end starts over from the root or a start item; when even that
    // attempt found nothing, nothing can be generated.
    if (enableStop || fromScratch || updateKernel != 1) return nullptr;
  }
  bool stopNext = false;
  // Automatic steps stop at random under method 3 (stop chance 0.3 stops when the drawn fraction
  // is below 0.3) and otherwise above 0.5. Manual steps stop only on a certain stop while
  // updating.
  if (automatic) {
    if (method == 3)
      stopNext = *stopProbability > static_cast<double>(getSuccessorRandomValue()) / 2147483647.0;
    else
      stopNext = *stopProbability > 0.5;
  } else {
    stopNext = updateKernel == 1 && *stopProbability == 1.0;
  }
  // The flag makes the next call return the stop. With stop items enabled the kernel is cleared
  // now as well.
  if (stopNext) _matrixFileHeader->setStopFlag(id, 1);
  if (stopNext && enableStop) initializeKernelSequenceWithOriginalSequence(nullptr, 0, 0);
  return item;
}

// Automatic steps choose the successor themselves and always update the kernel.
int* ZetMatrixMedium::readObjexFromMatrix(double* probability, double* stopProbability) {
  return generationStep(-1, 1, true, probability, stopProbability, nullptr);
}

int* ZetMatrixMedium::readObjexAndHandleFromMatrix(double* probability, double* stopProbability, int* handle) {
  return generationStep(-1, 1, true, probability, stopProbability, handle);
}

// Manual steps take the given successor index and let the caller decide whether the kernel is
// updated.
int* ZetMatrixMedium::readObjexFromMatrixForSuccessorIndex(int successorIndex, int updateKernel, double* probability,
                                                           double* stopProbability) {
  return generationStep(successorIndex, updateKernel, false, probability, stopProbability, nullptr);
}

int* ZetMatrixMedium::readObjexAndHandleFromMatrixForSuccessorIndex(int successorIndex, int updateKernel,
                                                                    double* probability, double* stopProbability,
                                                                    int* handle) {
  return generationStep(successorIndex, updateKernel, false, probability, stopProbability, handle);
}

// A null item or a missing record prints only a newline.
void ZetMatrixMedium::dbPrintSuccessorObjex(int* item) {
  ZetMatrixMediumInfo* info = getMatrixMediumInfo();
  if (item == nullptr || info == nullptr) {
    dbPrintf(0, "\n");
    return;
  }
  zet::printItemOfMatrixType(item, info->getCoordinateDimension(), info->getMatrixType());
}
