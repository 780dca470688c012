// The full matrix level: ZetMatrix with its element and information record, its factories and the
// factory that builds a full-level matrix from a matrix file (createAndInitMatrixWithFile, declared
// with the matrix file).
#pragma once

#include "zetmatrix/file/matrix_file.h"
#include "zetmatrix/symbols/ZetMatrix.h"
#include "zetmatrix/symbols/ZetMatrixElement.h"
#include "zetmatrix/symbols/ZetMatrixInfo.h"
