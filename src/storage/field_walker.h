// FieldWalker: counts the members of a field outwards from one member, one member per step, so
// that two fields can be counted in lockstep and the walk stops with the smaller one.
#pragma once

#include "zetmatrix/storage/ZetMatrixBaseElement.h"

namespace zet {

class FieldWalker {
 public:
  FieldWalker(ZetMatrixBaseElement** data, long long blockSize, int start)
      : data_(data), blockSize_(blockSize), lo_(start), hi_(start) {}

  bool done() const { return downDone_ && upDone_; }
  int count() const { return count_; }
  int first() const { return static_cast<int>(lo_); }
  int last() const { return static_cast<int>(hi_); }

  // Takes one member in (below first, else above last). False on a corrupt chain.
  bool step() {
    if (!downDone_) {
      const int prev = data_[lo_]->_offsetToPreviousElementInDimension;
      if (prev == 0) {
        downDone_ = true;
      } else {
        if (prev > 0 || lo_ + prev < 0 || data_[lo_ + prev] == nullptr || count_ >= blockSize_) return false;
        lo_ += prev;
        ++count_;
        return true;
      }
    }
    if (!upDone_) {
      const int next = data_[hi_]->_offsetToNextElementInDimension;
      if (next == 0) {
        upDone_ = true;
      } else {
        if (next < 0 || hi_ + next >= blockSize_ || data_[hi_ + next] == nullptr || count_ >= blockSize_) return false;
        hi_ += next;
        ++count_;
      }
    }
    return true;
  }

 private:
  ZetMatrixBaseElement** data_;
  long long blockSize_;
  long long lo_, hi_;
  int count_ = 1;
  bool downDone_ = false, upDone_ = false;
};

}  // namespace zet
