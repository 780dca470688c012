// Which slots the consistency test's walk down from the root accepts, worked out slot by slot in
// block order.
//
// The walk accepts a slot when its parent link names an accepted slot (the root to begin with)
// that has a child field, and the slot lies in that field within the recorded index bounds of its
// depth. So acceptance follows the parent links upward: this memo keeps per slot of root ... top
// whether it is accepted, its depth, and (for a parent) where its child field begins, and looks at
// every slot once in block order, which reads the block front to back instead of jumping from
// field to field.
//
// Block order gives the walk's counts but not the order of its messages; the memo reports where
// that order could matter (the walk meets the root again, or enters a field deeper than the
// current dimension, where it stops with an error), and the caller then walks in tree order.
//
// Valid while the block does not change; not thread-safe.
#pragma once

#include <cstdint>
#include <vector>

#include "zetmatrix/storage/ZetMatrixBase.h"

namespace zet::maintenance {

class AcceptedSlots {
 public:
  // For the current submatrix of m, whose current dimension and recorded index bounds per depth
  // are given.
  AcceptedSlots(const ZetMatrixBase& m, int dimension, const int* low, const int* high);

  struct Result {
    bool accepted;
    int depth;
    // The lookup of the slot's phrase from the root reaches it (DeterminationMemo::degree): every
    // slot on the way is its field's member with its own index, and every field's first member
    // names its parent.
    bool reached;
  };
  // The occupied slot q, root < q <= top. False when the walk's order matters (see above).
  bool resolve(int q, Result* result);
  // False when the walk meets the root slot again as a child.
  bool rootStaysRoot();

 private:
  // A slot's state: 0 unknown, 1 rejected, or kAccepted with depth << 3, the field below it
  // (bits 1-2) and reached (bit 0).
  static constexpr int32_t kUnknown = 0;
  static constexpr int32_t kRejected = 1;
  static constexpr int32_t kAccepted = 1 << 30;
  static constexpr int32_t kFrameUnknown = 0;
  static constexpr int32_t kNoFrame = 1;
  static constexpr int32_t kFrame = 2;              // fieldBegin holds where the field's index 0 lies
  static constexpr int32_t kFrameNamingParent = 3;  // and the field's first member names the parent

  struct Slot {
    int32_t state = kUnknown;
    int32_t fieldBegin = 0;
  };
  static constexpr int32_t accepted(int depth, bool reached) { return kAccepted | depth << 3 | (reached ? 1 : 0); }
  static constexpr int depthOf(int32_t state) { return (state & ~kAccepted) >> 3; }
  static constexpr bool reachedOf(int32_t state) { return (state & 1) != 0; }
  static constexpr int32_t frameOf(int32_t state) { return state >> 1 & 3; }

  // Works out the child field of the accepted slot p; false when entering it stops the walk.
  bool enter(int p);
  // Whether the child c of the accepted parent p (its frame known) is accepted; the state.
  int32_t childState(int p, int c) const;

  ZetMatrixBaseElement* const* data_;
  long long blockSize_;
  int root_;
  int top_;
  int dimension_;
  const int* low_;
  const int* high_;
  std::vector<Slot> slots_;   // slot root_ + k at k
  std::vector<int> climbed_;  // slots met on the way up, waiting for their state
};

}  // namespace zet::maintenance
