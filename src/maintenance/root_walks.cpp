// The memoised walks to the root (see root_walks.h).
#include "maintenance/root_walks.h"

namespace zet::maintenance {

RootWalks::RootWalks(const ZetMatrixBase& m, int limit)
    : data_(m.getMatrixData()),
      roots_(m.getMaxNumberOfMatrices()),
      top_(m.getMaximalStack() < m.getMatrixBlockSize() ? m.getMaximalStack() : m.getMatrixBlockSize() - 1),
      root_(m.getCurrentMatrixID()),
      limit_(limit),
      state_(top_ >= roots_ ? static_cast<size_t>(top_ - roots_ + 1) : 0, kUnknown) {
  climbed_.reserve(static_cast<size_t>(limit) + 2);
}

RootWalks::Result RootWalks::of(int position) {
  // Up from position to a slot whose state is known, a root, or a link that fails; a walk longer
  // than the limit fails (as walkToRoot's does) for the slot it started from.
  climbed_.clear();
  long long p = position;
  int32_t base;  // the state the climbed slots hang from, with depth counted from there
  for (;;) {
    if (p < roots_) {
      base = p == root_ ? 1 : 0;  // depth 0 at the root
      break;
    }
    if (state_[p - roots_] != kUnknown) {
      base = state_[p - roots_];
      break;
    }
    if (static_cast<int>(climbed_.size()) > limit_) {
      base = kUnknown;  // too deep for the first slot; the others are left for their own walks
      break;
    }
    climbed_.push_back(static_cast<int>(p));
    const long long parent = p + data_[p]->_offsetToElementInPrevDimension;
    if (parent < 0 || parent > top_ || data_[parent] == nullptr || parent == p) {
      base = kFailed;
      state_[p - roots_] = kFailed;
      climbed_.pop_back();
      break;
    }
    p = parent;
  }
  if (base == kUnknown) {
    state_[position - roots_] = kFailed;
  } else {
    // climbed_[i] lies climbed_.size() - i steps below the base slot.
    const size_t n = climbed_.size();
    for (size_t i = 0; i < n; ++i) {
      int32_t s = kFailed;
      if (base != kFailed) {
        const long long depth = (base >> 1) + static_cast<long long>(n - i);
        if (depth <= limit_) s = static_cast<int32_t>(depth * 2 + (base & 1));
      }
      state_[climbed_[i] - roots_] = s;
    }
  }
  const int32_t s = state_[position - roots_];
  if (s == kFailed) return {false, false, 0};
  return {true, (s & 1) != 0, s >> 1};
}

}  // namespace zet::maintenance
