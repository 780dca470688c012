// The search aids of the element block, derived from the block alone: one occupancy bit and one
// parent tag per position (see ZetMatrixBase::_occupiedBits and _parentTags). Built here in one
// pass, by the recount of a matrix's block or by a load as it places the records, and handed to
// the matrix with ZetMatrixBase::adoptSearchAids.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "zetmatrix/storage/ZetMatrixBase.h"

namespace zet {

struct SearchAids {
  std::vector<uint64_t> occupied;
  std::vector<uint8_t> parentTags;

  // Sizes both for positions, all empty; false when memory runs out.
  bool reset(size_t positions) {
    try {
      occupied.assign((positions + 63) >> 6, 0);
      parentTags.assign(positions, 0);
    } catch (...) {
      return false;
    }
    return true;
  }
  // Records the element at position. REQUIRES: position < the size given to reset.
  void note(long long position, const ZetMatrixBaseElement* element) {
    occupied[static_cast<size_t>(position) >> 6] |= uint64_t{1} << (position & 63);
    if (element->_offsetToElementInPrevDimension != 0)
      parentTags[static_cast<size_t>(position)] = parentTagOf(position + element->_offsetToElementInPrevDimension);
  }
};

}  // namespace zet
