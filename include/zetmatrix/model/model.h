// The sequence model: the medium matrix level with learning and generation, its element and
// information record, preprocessing and the sequence container (their flat functions are in zetmatrix/flat/).
#pragma once

#include "zetmatrix/model/ZetMatrixMedium.h"
#include "zetmatrix/model/ZetMatrixMediumElement.h"
#include "zetmatrix/model/ZetMatrixMediumInfo.h"
#include "zetmatrix/model/ZetMatrixSequenceIndexVector.h"
#include "zetmatrix/model/matrix_types.h"
#include "zetmatrix/model/preprocessing.h"
