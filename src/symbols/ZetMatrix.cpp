// Construction, factories, record access and the level chain of ZetMatrix.
#include "zetmatrix/symbols/ZetMatrix.h"

#include <new>

#include "zetmatrix/frame/debug.h"

// The full element size is handed to the medium base so each slot is large enough for a
// ZetMatrixElement; the static_cast in getFullElement depends on this.
ZetMatrix::ZetMatrix() : ZetMatrixMedium(sizeof(ZetMatrixElement)) {}

ZetMatrix::~ZetMatrix() = default;

// With nothrow new, an allocation failure returns null instead of throwing.
ZetMatrixBaseInfo* ZetMatrix::newMatrixInfo() const { return new (std::nothrow) ZetMatrixInfo(); }

ZetMatrixInfo* ZetMatrix::getMatrixFullInfo() const { return static_cast<ZetMatrixInfo*>(getMatrixInfo()); }

// Unlike the overload without arguments, this one checks matrixID against _infoCount and returns
// null when it is out of range.
ZetMatrixInfo* ZetMatrix::getMatrixFullInfo(int matrixID) const {
  if (_matrixInfo == nullptr || matrixID < 0 || matrixID >= _infoCount) return nullptr;
  return static_cast<ZetMatrixInfo*>(_matrixInfo[matrixID]);
}

// The handle must lie in [0, getMatrixBlockSize()); an empty slot also yields null.
ZetMatrixElement* ZetMatrix::getFullElement(int handle) const {
  if (_matrixData == nullptr || handle < 0 || handle >= getMatrixBlockSize()) return nullptr;
  return static_cast<ZetMatrixElement*>(_matrixData[handle]);
}

// ---- factories ----

ZetMatrix* createAndInitMatrixWithDebugParameters(int debugOutputDevice, int debugLevel, char* debugDirectory) {
  auto* matrix = new (std::nothrow) ZetMatrix();
  if (matrix == nullptr) {
    dbPrintf(0, "createAndInitMatrix: out of memory\n");
    return nullptr;
  }
  // Both steps must return 1; on failure the partly built matrix is freed through deleteMatrix, so
  // the caller gets either null or a fully initialised matrix.
  if (matrix->initMatrix(debugOutputDevice, debugLevel, debugDirectory) != 1 || matrix->createRootsAndInfos(2) != 1) {
    dbPrintf(0, "createAndInitMatrix: initialisation failed\n");
    deleteMatrix(matrix);
    return nullptr;
  }
  return matrix;
}

ZetMatrix* createAndInitMatrix() { return createAndInitMatrixWithDebugParameters(0, -1, const_cast<char*>("")); }

void deleteMatrix(ZetMatrix* matrix) {
  if (matrix == nullptr) return;
  matrix->setMatrixDebugOff();
  delete matrix;
}

// ---- the level chain ----

int ZetMatrix::getActualAILevelIndex() {
  // Counts the level-down links that lead to a submatrix with an info record. Example: current 0
  // links down to 1, and 1 links to -1; step 0 moves to 1 and step 1 returns 1. The loop allows
  // submatrices + 1 steps, so a chain that is still going after that must revisit an ID.
  const int submatrices = getMaxNumberOfMatrices();
  int id = _currentMatrixID;
  // A chain longer than the number of submatrices must loop; files may carry such links.
  for (int steps = 0; steps <= submatrices; ++steps) {
    const ZetMatrixInfo* info = getMatrixFullInfo(id);
    if (info == nullptr) return steps;
    id = info->getCurrentMatrixIDLevelDown();
    if (id < 0 || id >= submatrices) return steps;
  }
  dbPrintf(0, "getActualAILevelIndex: the level chain of matrixID %d forms a cycle\n", _currentMatrixID);
  return -1;
}
