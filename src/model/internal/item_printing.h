// How a generated item is printed by the type of its submatrix: a text item as its character, the
// items of music and of multi-value series in parentheses, every value followed by a comma.
#pragma once

#include "zetmatrix/frame/debug.h"

namespace zet {

inline void printItemOfMatrixType(const int* item, int coordinateDimension, int matrixType) {
  if (matrixType == 3) {  // text
    dbPrintf(0, "%c", static_cast<char>(item[0]));
    return;
  }
  const bool parenthesised = matrixType == 1 || matrixType == 4 || matrixType == 5 ||
                             ((matrixType == 0 || matrixType == 2) && coordinateDimension > 1);
  if (parenthesised) dbPrintf(0, "(");
  for (int x = 0; x < coordinateDimension; ++x) dbPrintf(0, "%d,", item[x]);
  if (parenthesised) dbPrintf(0, ")");
}

}  // namespace zet
