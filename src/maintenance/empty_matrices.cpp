// Dropping the unused submatrices at the end of a matrix.
#include <cstdlib>

#include "maintenance/block_walk.h"
#include "zetmatrix/frame/debug.h"

// Returns -1 when the matrix state is missing, when there is only one submatrix, or when nothing
// lies above the highest occupied one; otherwise frees every submatrix past it, shrinks the header
// and arrays to match, and returns 1.
int ZetMatrixMedium::removeEmptyMatrices() {
  if (_matrixData == nullptr || _matrixFileHeader == nullptr || _matrixInfo == nullptr) return -1;
  const int count = getMaxNumberOfMatrices();
  if (count <= 1) {
    dbPrintf(1, "message from removeEmptyMatrices(): cannot remove, matrix must at least contain one sub matrix!\n");
    return -1;
  }
  int highest = getHighestOccupiedMatrixID();
  if (highest < 0) highest = 0;  // submatrix 0 stays
  // For example, with count 5 and highest 2, kept is 3, so submatrices 3 and 4 are released.
  const int kept = highest + 1;
  if (kept == count) {
    dbPrintf(1, "message from removeEmptyMatrices(): no empty matrices for removing found!\n");
    return -1;
  }
  // The _infoCount bound keeps the loop inside the info array even if it holds fewer entries than
  // count.
  for (int k = kept; k < count && k < _infoCount; ++k) {
    if (_matrixInfo[k] != nullptr) {
      _matrixInfo[k]->deInitMatrixInfo();
      delete _matrixInfo[k];
      _matrixInfo[k] = nullptr;
    }
    releaseElementAt(k);
  }
  _matrixFileHeader->setMaxNumberOfMatrices(kept);
  _infoCount = kept;
  // Shrinking cannot fail for lack of memory: a refused reallocation keeps the larger arrays.
  if (auto* infos = static_cast<ZetMatrixBaseInfo**>(std::realloc(_matrixInfo, sizeof(void*) * kept))) _matrixInfo = infos;
  if (auto* entries = static_cast<ZetMatrixBaseElement***>(std::realloc(_matrixDataEntry, sizeof(void*) * kept)))
    _matrixDataEntry = entries;
  _matrixFileHeader->resizeStopFlags(kept);
  // A current ID that was just removed falls back to submatrix 0, which always survives.
  if (_currentMatrixID >= kept) _currentMatrixID = 0;
  return 1;
}

int ZetMatrix::removeEmptyMatrices() { return ZetMatrixMedium::removeEmptyMatrices(); }
