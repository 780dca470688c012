// The overall summary of a full-level matrix: the basic summary with the full level's banners.
#include "maintenance/block_walk.h"
#include "zetmatrix/frame/debug.h"

void ZetMatrix::printMatrixOverallInfo() {
  static const char* const kBanners[3] = {"----------------matrix is BASIC update info TYPE (0)----------------\n",
                                          "----------------matrix is MEDIUM update info TYPE (1)---------------\n",
                                          "----------------matrix is SYMBOL update info TYPE (2)----------------\n"};
  printOverallInfo(kBanners);
}
