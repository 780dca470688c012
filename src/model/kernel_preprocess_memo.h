// The preprocessed form of the original kernel, kept between generation steps: a step appends one
// original item to the kernel and would preprocess the whole kernel again; where the preprocessed
// form of the longer kernel provably is the known form with values appended (or the last value
// taken away), it is extended instead.
//
// Invariant, while processed is known: processed == preprocessSequence(settings, original), and
// marks are as preprocessWithMarks gives them. The memo only serves a kernel after holds() has
// found the submatrix's original kernel equal to `original` under the same settings, so it never
// speaks for a kernel it was not built from, however the kernel was set.
#pragma once

#include <cstddef>
#include <vector>

#include "model/preprocess_core.h"

namespace zet {

class KernelPreprocessMemo {
 public:
  // The kernel is `length` original values; its preprocessed form is found when first needed.
  void assign(const PreprocessSettings& settings, const int* original, int length);
  void clear();
  // The original kernel `kernel` (one array per coordinate) of `items` items under `settings` is
  // the one the memo describes.
  bool holds(const PreprocessSettings& settings, int* const* kernel, int items) const;
  // Appends one original item. True when the preprocessed form of the longer kernel is known
  // (original() and processed() give both); false when only preprocessing the whole kernel can
  // tell, and the memo is cleared.
  bool append(const int* item);
  // The kernel keeps its items from `item` on. Its preprocessed form stays known where that is a
  // rest of the known one.
  void keepFrom(int item);

  const int* original() const { return original_.data() + originalFront_; }
  int originalLength() const { return static_cast<int>(original_.size() - originalFront_); }
  const int* processed() const { return processed_.data() + processedFront_; }
  int processedLength() const { return static_cast<int>(processed_.size() - processedFront_); }

 private:
  bool findProcessed();
  bool appendText(int value);
  bool appendDifference(const int* item);
  void compact();

  PreprocessSettings settings_;
  bool valid_ = false, processedKnown_ = false;
  // Front entries before the *Front_ indices are dropped items (erased in bulk by compact()).
  std::vector<int> original_, processed_;
  // marks_[k] (from marksFront_ on): where in processed_ the form of the items from k on begins.
  std::vector<int> marks_;
  size_t originalFront_ = 0, processedFront_ = 0, marksFront_ = 0;
  // Scratch of the differences.
  std::vector<int> window_;
};

}  // namespace zet
