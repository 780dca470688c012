// The consistency walk's accepted slots in block order (see accepted_slots.h).
#include "maintenance/accepted_slots.h"

#include <algorithm>
#include <limits>

namespace zet::maintenance {

AcceptedSlots::AcceptedSlots(const ZetMatrixBase& m, int dimension, const int* low, const int* high)
    : data_(m.getMatrixData()),
      blockSize_(m.getMatrixBlockSize()),
      root_(m.getCurrentMatrixID()),
      top_(static_cast<int>(std::min<long long>(m.getMaximalStack(), blockSize_ - 1))),
      dimension_(dimension),
      low_(low),
      high_(high),
      slots_(top_ >= root_ ? static_cast<size_t>(top_ - root_ + 1) : 0) {
  if (!slots_.empty()) slots_[0].state = accepted(0, true);
  climbed_.reserve(static_cast<size_t>(dimension) + 2);
}

bool AcceptedSlots::enter(int p) {
  Slot& s = slots_[p - root_];
  if (frameOf(s.state) != kFrameUnknown) return true;
  const ZetMatrixBaseElement* e = data_[p];
  // The walk enters the field below every accepted slot with a child link, and below the root.
  const long long first = static_cast<long long>(p) + e->_offsetToElementInNextDimension;
  int32_t frame = kNoFrame;
  if ((p == root_ || e->_offsetToElementInNextDimension != 0) && first >= 0 && first < blockSize_ &&
      data_[first] != nullptr) {
    if (depthOf(s.state) + 1 > dimension_) return false;  // the walk stops there with its error
    const ZetMatrixBaseElement* f = data_[first];
    const long long fieldBegin = first - f->_indexInDimension;
    if (fieldBegin < std::numeric_limits<int32_t>::min() || fieldBegin > std::numeric_limits<int32_t>::max())
      return false;  // not kept here: left to the walk in tree order
    s.fieldBegin = static_cast<int32_t>(fieldBegin);
    const bool namesParent = f->_offsetToElementInPrevDimension != 0 && first + f->_offsetToElementInPrevDimension == p;
    frame = namesParent ? kFrameNamingParent : kFrame;
  }
  s.state |= frame << 1;
  return true;
}

int32_t AcceptedSlots::childState(int p, int c) const {
  const Slot& s = slots_[p - root_];
  if (frameOf(s.state) == kNoFrame) return kRejected;
  const int depth = depthOf(s.state);
  const long long lo = std::max<long long>(static_cast<long long>(s.fieldBegin) + low_[depth], root_);
  const long long hi = std::min<long long>(static_cast<long long>(s.fieldBegin) + high_[depth], top_);
  if (c < lo || c > hi) return kRejected;
  const ZetMatrixBaseElement* e = data_[c];
  const bool reached = reachedOf(s.state) && frameOf(s.state) == kFrameNamingParent && c != root_ &&
                       e->_offsetToElementInPrevDimension != 0 &&
                       static_cast<long long>(c) - s.fieldBegin == e->_indexInDimension;
  return accepted(depth + 1, reached);
}

bool AcceptedSlots::resolve(int q, Result* result) {
  // Up the parent links to a slot whose state is known (the root's is), then down again deciding
  // each slot by its parent's field. A chain longer than the dimension (or a loop) holds no
  // accepted slot below the dimension: the walk would stop with an error where it is entered, and
  // that slot is met on its own.
  climbed_.clear();
  long long s = q;
  bool tooLong = false;
  for (;;) {
    if (slots_[s - root_].state != kUnknown) break;
    if (static_cast<int>(climbed_.size()) > dimension_) {
      tooLong = true;
      break;
    }
    climbed_.push_back(static_cast<int>(s));
    const long long parent = s + data_[s]->_offsetToElementInPrevDimension;
    if (parent < root_ || parent > top_ || parent == s || data_[parent] == nullptr) {
      slots_[s - root_].state = kRejected;
      climbed_.pop_back();
      break;
    }
    s = parent;
  }
  if (tooLong) {
    slots_[q - root_].state = kRejected;
  } else {
    for (size_t i = climbed_.size(); i-- > 0;) {
      const int parent = i + 1 < climbed_.size() ? climbed_[i + 1] : static_cast<int>(s);
      const int32_t parentState = slots_[parent - root_].state;
      int32_t state = kRejected;
      if (parentState != kRejected) {
        if (!enter(parent)) return false;
        state = childState(parent, climbed_[i]);
      }
      slots_[climbed_[i] - root_].state = state;
    }
  }
  const int32_t state = slots_[q - root_].state;
  *result = state == kRejected ? Result{false, 0, false} : Result{true, depthOf(state), reachedOf(state)};
  // Entering the field below a slot of the deepest depth stops the walk.
  return !result->accepted || result->depth < dimension_ || enter(q);
}

bool AcceptedSlots::rootStaysRoot() {
  if (slots_.empty()) return true;
  const long long parent = static_cast<long long>(root_) + data_[root_]->_offsetToElementInPrevDimension;
  if (parent < root_ || parent > top_ || data_[parent] == nullptr) return true;
  if (parent != root_) {
    Result r;
    if (!resolve(static_cast<int>(parent), &r)) return false;
    if (!r.accepted) return true;
  }
  if (!enter(static_cast<int>(parent))) return false;
  return childState(static_cast<int>(parent), root_) == kRejected;
}

}  // namespace zet::maintenance
