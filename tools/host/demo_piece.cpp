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

void writePlainMidiPiece(ZetMatrixMedium* matrix, int id, int count, long long seed, const std::string& path) {
  matrix->setCurrentMatrixID(id);
  matrix->setSuccessorRandomValue(seed);
  std::vector<char> name(path.begin(), path.end());  // the library takes a writable name
  name.push_back('\0');
  if (matrix->readMidiObjexsAndWriteToMidiFile(count, name.data()) != 1) throw ToolError(path + ": could not be written");
}

}  // namespace zet_tool
