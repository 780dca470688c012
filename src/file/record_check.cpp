// The information records of a loaded file held against the elements of their submatrices.
//
// A record's counters and index bounds are not data a later step can do without: generation and
// scoring divide by the write counts, the self-tests loop from the minimal to the maximal index of
// every depth, and the element handles are taken modulo the maximal index. A record that disagrees
// with its elements is therefore damage, and the load refuses it by the field's name rather than
// let a later loop run for hours or a count come out wrong.
//
// The number of symbols is not held against the elements: no loop depends on it, and models whose
// pruning left it behind the symbols it freed are to be kept loadable.
//
// What holds for every sound file (each write keeps these exactly, and the self-tests insist on
// them):
//   - numberOfWriteCounts, numberOfWriteElements, numberOfEndElements (and at the medium level
//     numberOfStartElements) equal what the elements hold;
//   - every depth an element is found at lies within currentDimension, and the recorded bounds of
//     that depth enclose the indices found there (bounds are not narrowed when elements go, so
//     they may be wider);
//   - every recorded bound lies within the maximal index (an untouched depth keeps the markers
//     maximalMatrixIndex + 1 and its negation), and the maximal index is at least 1;
//   - no element hangs from a submatrix the header does not count as in use.
// A submatrix emptied in memory keeps its elements in the block under a fresh record; such a
// record (no elements, no writes) is held only to its own bounds.
#include <cstdio>

#include "file/matrix_file_internal.h"
#include "zetmatrix/model/ZetMatrixMediumInfo.h"

namespace zet::file {
namespace {

bool refuse(char* problem, size_t size, int id, const char* field, long long recorded, long long found) {
  snprintf(problem, size, "submatrix %d: %s is %lld, its elements say %lld", id, field, recorded, found);
  return false;
}

bool boundsHold(const ZetMatrixBaseInfo& record, int id, const SubmatrixCounts& counts, char* problem, size_t size) {
  const long long maximalIndex = record.getMaximalMatrixIndex();
  if (maximalIndex < 1) {
    snprintf(problem, size, "submatrix %d: maximalMatrixIndex is %lld, below 1", id, maximalIndex);
    return false;
  }
  const int dimension = record.getCurrentDimension();
  if (counts.deepest > dimension) return refuse(problem, size, id, "currentDimension", dimension, counts.deepest);
  const int* low = record.getMinimalIndices();
  const int* high = record.getMaximalIndices();
  if (dimension > 0 && (low == nullptr || high == nullptr)) {
    snprintf(problem, size, "submatrix %d: the index bounds of its %d depths are missing", id, dimension);
    return false;
  }
  for (int d = 0; d < dimension; ++d) {
    if (low[d] < -(maximalIndex + 1) || low[d] > maximalIndex + 1) {
      snprintf(problem, size, "submatrix %d: minimalIndices[%d] is %d, beyond the maximal index %lld", id, d, low[d],
               maximalIndex);
      return false;
    }
    if (high[d] < -(maximalIndex + 1) || high[d] > maximalIndex + 1) {
      snprintf(problem, size, "submatrix %d: maximalIndices[%d] is %d, beyond the maximal index %lld", id, d, high[d],
               maximalIndex);
      return false;
    }
  }
  for (int d = 0; d < counts.deepest && d < static_cast<int>(counts.low.size()); ++d) {
    if (counts.low[d] > counts.high[d]) continue;  // nothing at this depth
    if (low[d] > counts.low[d]) {
      snprintf(problem, size, "submatrix %d: minimalIndices[%d] is %d, an element there has index %d", id, d, low[d],
               counts.low[d]);
      return false;
    }
    if (high[d] < counts.high[d]) {
      snprintf(problem, size, "submatrix %d: maximalIndices[%d] is %d, an element there has index %d", id, d,
               high[d], counts.high[d]);
      return false;
    }
  }
  return true;
}

}  // namespace

bool checkRecordsAgainstBlock(ZetMatrixBaseInfo* const* records, int used, int level,
                              const std::vector<SubmatrixCounts>& counts, char* problem, size_t size) {
  for (size_t k = static_cast<size_t>(used); k < counts.size(); ++k)
    if (counts[k].elements > 0) {
      snprintf(problem, size, "%lld elements hang from submatrix %zu, which the header does not count as in use",
               counts[k].elements, k);
      return false;
    }
  for (int k = 0; k < used && k < static_cast<int>(counts.size()); ++k) {
    const ZetMatrixBaseInfo* record = records[k];
    const SubmatrixCounts& c = counts[static_cast<size_t>(k)];
    if (record == nullptr) continue;
    // An emptied submatrix (its record made fresh) leaves its elements in the block until they are
    // written over: its record says nothing about them.
    const bool emptied = record->getNumberOfMatrixElements() == 0 && record->getNumberOfWriteElements() == 0 &&
                         record->getNumberOfWriteCounts() == 0;
    if (emptied) {
      if (!boundsHold(*record, k, SubmatrixCounts{}, problem, size)) return false;
      continue;
    }
    if (record->getNumberOfMatrixElements() != c.elements)
      return refuse(problem, size, k, "numberOfMatrixElements", record->getNumberOfMatrixElements(), c.elements);
    if (record->getNumberOfWriteCounts() != c.writeCounts)
      return refuse(problem, size, k, "numberOfWriteCounts", record->getNumberOfWriteCounts(), c.writeCounts);
    if (record->getNumberOfWriteElements() != c.writeElements)
      return refuse(problem, size, k, "numberOfWriteElements", record->getNumberOfWriteElements(), c.writeElements);
    if (record->getNumberOfEndElements() != c.endElements)
      return refuse(problem, size, k, "numberOfEndElements", record->getNumberOfEndElements(), c.endElements);
    if (level >= 1 && record->getUpdateInfoType() >= 1) {
      const auto* medium = static_cast<const ZetMatrixMediumInfo*>(record);
      if (medium->getNumberOfStartElements() != c.startElements)
        return refuse(problem, size, k, "numberOfStartElements", medium->getNumberOfStartElements(), c.startElements);
    }
    if (!boundsHold(*record, k, c, problem, size)) return false;
  }
  return true;
}

}  // namespace zet::file
