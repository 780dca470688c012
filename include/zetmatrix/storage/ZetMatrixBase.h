#pragma once
#include <cstdio>
#include "zetmatrix/export.h"

class ZET_EXPORT ZetMatrixBase {
 public:
  static int globalDebugLevel;
  static int globalDebugOutputDevice;
  static FILE* fpMatrixErr;
};
