/*
 * Reads and sets values on the library's matrix: the learning language, the MIDI submatrix with
 * the most writes, and a submatrix's time signature.
 */
#include "demo_piece.h"

#include <vector>

#include "submatrices.h"
#include "tool_error.h"

namespace zet_tool {

void setLearningLanguage(ZetMatrixMedium* matrix, int language) { matrix->setGlobalLanguage(language); }

int busiestMidiSubmatrix(ZetMatrixMedium* matrix) {
  int busiest = -1;
  int most = 0;
  for (int id : occupiedSubmatrices(matrix)) {
    const ZetMatrixMediumInfo* info = matrix->getMatrixMediumInfo(id);
    // Strictly greater keeps the first of equals, and most starting at 0 leaves -1 when no MIDI
    // submatrix has a write.
    if (isMidiSubmatrix(info) && info->getNumberOfWriteCounts() > most) {
      most = info->getNumberOfWriteCounts();
      busiest = id;
    }
  }
  return busiest;
}

SubmatrixMeter submatrixMeter(ZetMatrixMedium* matrix, int id) {
  const ZetMatrixMediumInfo* info = matrix->getMatrixMediumInfo(id);
  return {info->getMidiTimeSignatureNom(), info->getMidiTimeSignatureDenom()};
}

}  // namespace zet_tool
