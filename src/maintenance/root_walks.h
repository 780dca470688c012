// The walks of every occupied slot up to its root, worked out once per slot.
//
// walkToRoot follows the parent links of one slot; asking it for every slot of the block costs
// the sum of all depths. A slot's walk is its parent's walk plus one step, so this memo keeps,
// per slot of roots ... top, whether the walk ends cleanly at a root within the limit of steps,
// the depth, and whether that root is the current submatrix's: each slot is looked at once (a
// damaged block whose chains loop or run deeper than the limit costs up to the limit per slot).
// Slots whose walk fails are only marked; the caller walks them itself for the exact failure.
//
// Valid while the block does not change; not thread-safe.
#pragma once

#include <cstdint>
#include <vector>

#include "zetmatrix/storage/ZetMatrixBase.h"

namespace zet::maintenance {

class RootWalks {
 public:
  // The walks of m's block toward the root of its current submatrix, at most limit steps each
  // (the bound walkToRoot is given).
  RootWalks(const ZetMatrixBase& m, int limit);

  struct Result {
    bool clean;    // reached a root within the limit, every link inside the block and occupied
    bool ownRoot;  // that root is the current submatrix's
    int depth;     // parent links followed (when clean)
  };
  // The walk of the occupied slot position, roots <= position <= top.
  Result of(int position);

 private:
  static constexpr int32_t kUnknown = -1;
  static constexpr int32_t kFailed = -2;  // the walk leaves the block, meets an empty slot or runs too deep

  ZetMatrixBaseElement* const* data_;
  int roots_;
  int top_;
  int root_;
  int limit_;
  std::vector<int32_t> state_;  // per slot from roots_: kUnknown, kFailed or depth * 2 + ownRoot
  std::vector<int> climbed_;    // slots met on the way up, waiting for their state
};

}  // namespace zet::maintenance
