// The overall summary of a full-level matrix: the basic summary with the full level's banners.
#include "maintenance/block_walk.h"
#include "zetmatrix/frame/debug.h"

void ZetMatrix::printMatrixOverallInfo() {
  if (fpMatrixErr == nullptr) return;
  dbPrintf(1, "***********************************matrixOverallInfo *************************************************\n");
  dbPrintf(1, "matrixData: %p: \n", static_cast<void*>(_matrixData));
  dbPrintf(1, "currentMatrixID: %d: \n", _currentMatrixID);
  dbPrintf(1, "debugLevel: %d: \n", _debugLevel);
  if (_matrixFileHeader) _matrixFileHeader->printMatrixFileHeader();
  const int highest = getHighestOccupiedMatrixID();
  const int stack = getMatrixStackPointer();
  for (int k = 0; k <= highest; ++k) {
    ZetMatrixBaseInfo* info = _matrixInfo[k];
    if (info == nullptr) continue;
    dbPrintf(1, "*************************matrixInfo ID %d:***************************************\n", k);
    switch (info->getUpdateInfoType()) {
      case 0: dbPrintf(1, "----------------matrix is BASIC update info TYPE (0)----------------\n"); break;
      case 1: dbPrintf(1, "----------------matrix is MEDIUM update info TYPE (1)---------------\n"); break;
      case 2: dbPrintf(1, "----------------matrix is SYMBOL update info TYPE (2)----------------\n"); break;
      default: break;
    }
    info->printMatrixInfo();
    const int counts = info->getNumberOfWriteCounts();
    if (counts != 0)
      dbPrintf(1, "averageRuleStrength: %lf percent\n",
               static_cast<double>(counts - info->getNumberOfWriteElements()) * 100.0 / counts);
    else
      dbPrintf(1, "averageRuleStrength (not available, numberOfWriteCounts =0)\n");
    dbPrintf(1, "matrixDataEntry[%d]: %p: \n", k, static_cast<void*>(_matrixDataEntry ? _matrixDataEntry[k] : nullptr));
    dbPrintf(1, "Effective Occupation,related to maximalMatrixStack: %lf percent\n",
             stack > 0 ? static_cast<double>(info->getNumberOfMatrixElements()) * 100.0 / stack : 0.0);
    dbPrintf(1, "*****************************************************************************************\n");
  }
  dbPrintf(1, "\n\n");
}
