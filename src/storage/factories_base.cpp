/*
 * Creates and destroys ZetMatrixBase objects. Creation allocates without throwing, then runs
 * initMatrix and createRootsAndInfos(0). If either does not return 1, the half-built matrix is
 * passed to deleteMatrixBase and null is returned.
 */
#include "zetmatrix/storage/factories.h"

#include <new>

#include "zetmatrix/frame/debug.h"

ZetMatrixBase* createAndInitMatrixBaseWithDebugParameters(int debugOutputDevice, int debugLevel,
                                                          char* debugDirectory) {
  auto* matrix = new (std::nothrow) ZetMatrixBase();
  if (matrix == nullptr) {
    dbPrintf(0, "createAndInitMatrixBase: out of memory\n");
    return nullptr;
  }
  // The || short-circuits, so createRootsAndInfos runs only after initMatrix has returned 1.
  if (matrix->initMatrix(debugOutputDevice, debugLevel, debugDirectory) != 1 || matrix->createRootsAndInfos(0) != 1) {
    dbPrintf(0, "createAndInitMatrixBase: initialisation failed\n");
    deleteMatrixBase(matrix);
    return nullptr;
  }
  return matrix;
}

ZetMatrixBase* createAndInitMatrixBase() {
  // Output device 0, debug level -1 and an empty directory string.
  return createAndInitMatrixBaseWithDebugParameters(0, -1, const_cast<char*>(""));
}

void deleteMatrixBase(ZetMatrixBase* matrix) {
  if (matrix == nullptr) return;
  // Debug output is switched off before the object is deleted.
  matrix->setMatrixDebugOff();
  delete matrix;
}
