/*
 * Classifies submatrices from their info records and finds them by kind. A full info record linked
 * to a lower submatrix is a symbol level whatever its matrix type; otherwise the kind comes from
 * the matrix type. The lookups scan IDs from 0 up to the model's maximum and skip records that are
 * missing or empty.
 */
#include "submatrices.h"

namespace zet_tool {

std::string submatrixKind(const ZetMatrixMediumInfo* info) {
  // A symbol level has the integer-series type and a link down to the submatrix its symbols name.
  const auto* full = dynamic_cast<const ZetMatrixInfo*>(info);
  if (full != nullptr && full->getCurrentMatrixIDLevelDown() >= 0) return "symbols";
  switch (info->getMatrixType()) {
    case ZetMatrixTypeMIDINoteAndQuanta:
    case ZetMatrixTypeMIDITriple_NDMT:
    // All three MIDI layouts count as one kind, so isMidiSubmatrix accepts each of them.
    case ZetMatrixTypeMIDIGMQuadruple_NDMTS: return "midi";
    case ZetMatrixTypeANSIText: return "text";
    case ZetMatrixTypeIntegerSeries: return "integers";
    default: return "unspecific";
  }
}

bool isMidiSubmatrix(const ZetMatrixMediumInfo* info) { return submatrixKind(info) == "midi"; }
bool isTextSubmatrix(const ZetMatrixMediumInfo* info) { return submatrixKind(info) == "text"; }

std::vector<int> occupiedSubmatrices(ZetMatrixMedium* matrix) {
  std::vector<int> ids;
  for (int id = 0; id < matrix->getMaxNumberOfMatrices(); ++id) {
    const ZetMatrixMediumInfo* info = matrix->getMatrixMediumInfo(id);
    if (info != nullptr && !info->isEmpty()) ids.push_back(id);
  }
  return ids;
}

int textSubmatrixForLanguage(ZetMatrixMedium* matrix, int language) {
  for (int id : occupiedSubmatrices(matrix)) {
    const ZetMatrixMediumInfo* info = matrix->getMatrixMediumInfo(id);
    // The lowest matching ID wins, since occupiedSubmatrices lists IDs in ascending order.
    if (isTextSubmatrix(info) && info->getLanguage() == language) return id;
  }
  return -1;
}

}  // namespace zet_tool
