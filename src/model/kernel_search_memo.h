// The memory of the incremental kernel search: the walks of the suffixes that the last search
// tried, with the items they cover, and the matrix state they were walked in.
//
// Invariant: walks[j] is the walk from the submatrix root along the last j items of the searched
// sequence (walks[0] is the root itself), and tail holds those last walks.size() - 1 items,
// item-major. The walks are valid only while the signature matches the matrix: any write counts
// a write event, deletes change the write counts, growth changes the block, and every other
// submatrix or record has its own root.
#pragma once

#include <cstdint>
#include <vector>

namespace zet {

struct SuffixWalk {
  // kReached: the walk got to `position` with the existence code `state` (1, 2 or 3; the element
  // is found when state >= 2). kAbsent: the walk ends early without a message, so every longer
  // walk through it ends there too. kUnknown: an error on the way, which a fresh walk has to meet
  // (and print) again.
  enum Kind : int8_t { kUnknown, kAbsent, kReached };
  Kind kind = kUnknown;
  int state = 0;
  int position = -1;

  int handle() const { return kind == kReached && state >= 2 ? position : -1; }
};

struct MatrixSignature {
  const void* info = nullptr;
  const void* data = nullptr;
  int matrixId = -1, blockSize = 0, stack = 0, writeEvents = 0, writeCounts = 0, writeElements = 0;
  int coordinates = 0, maxDim = 0, currentDim = 0;

  bool operator==(const MatrixSignature&) const = default;
};

struct KernelSearchMemo {
  MatrixSignature signature;
  std::vector<int> tail;
  std::vector<SuffixWalk> walks;
  // Working space of the search under way, swapped in when it ends.
  std::vector<int> nextTail;
  std::vector<SuffixWalk> nextWalks;
};

}  // namespace zet
