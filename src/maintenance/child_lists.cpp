// The slots grouped by parent link (see child_lists.h): a counting sort over the stretch.
#include "maintenance/child_lists.h"

namespace zet::maintenance {

ChildLists::ChildLists(const ZetMatrixBase& m, int low, int high) : low_(low) {
  ZetMatrixBaseElement* const* data = m.getMatrixData();
  const size_t n = high >= low ? static_cast<size_t>(high - low + 1) : 0;
  ends_.assign(n, 0);
  auto parentIndex = [&](int q) -> long long {
    const long long parent = static_cast<long long>(q) + data[q]->_offsetToElementInPrevDimension;
    return parent >= low && parent <= high ? parent - low : -1;
  };
  // ends_[k] counts the group of slot low + k, then (prefix sums) where that group begins, then
  // (while the groups are filled) where it ends.
  size_t total = 0;
  for (int q = low; q <= high; ++q) {
    if (data[q] == nullptr) continue;
    const long long k = parentIndex(q);
    if (k < 0) continue;
    ++ends_[static_cast<size_t>(k)];
    ++total;
  }
  int32_t begin = 0;
  for (int32_t& e : ends_) {
    const int32_t count = e;
    e = begin;
    begin += count;
  }
  slots_.resize(total);
  for (int q = low; q <= high; ++q) {
    if (data[q] == nullptr) continue;
    const long long k = parentIndex(q);
    if (k >= 0) slots_[static_cast<size_t>(ends_[static_cast<size_t>(k)]++)] = q;
  }
}

}  // namespace zet::maintenance
