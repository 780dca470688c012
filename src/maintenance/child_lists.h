// The occupied slots of a stretch of the block grouped by the slot their parent link names.
//
// The consistency test accepts as child of a parent every occupied slot inside the recorded index
// bounds of the parent's field whose parent link names that parent; trying every index between the
// bounds costs the width of the bounds per parent. With the slots grouped by their parent link
// (two passes over the stretch), a parent's candidates are its group, in ascending slot order,
// which is the order of their indices.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "zetmatrix/storage/ZetMatrixBase.h"

namespace zet::maintenance {

class ChildLists {
 public:
  // The occupied slots of low ... high whose parent link (offset 0 included: the slot itself)
  // names a slot of low ... high.
  ChildLists(const ZetMatrixBase& m, int low, int high);

  // The slots whose parent link names parent, ascending (none for a parent outside low ... high).
  std::span<const int> of(int parent) const {
    if (parent < low_ || static_cast<size_t>(parent - low_) >= ends_.size()) return {};
    const size_t k = static_cast<size_t>(parent - low_);
    const int32_t begin = k == 0 ? 0 : ends_[k - 1];
    return {slots_.data() + begin, static_cast<size_t>(ends_[k] - begin)};
  }

 private:
  int low_;
  std::vector<int32_t> ends_;  // ends_[k]: end of the group of slot low + k in slots_
  std::vector<int> slots_;
};

}  // namespace zet::maintenance
