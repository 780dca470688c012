// Factories of the basic matrix level.
//
// Each factory returns a new matrix owned by the host, or null on failure (with a message); the
// matching delete function releases everything the matrix owns and accepts null.
#pragma once

#include "zetmatrix/export.h"
#include "zetmatrix/storage/ZetMatrixBase.h"

// Header for info type 0, no debug output, debug level -1, then one cleared root element and one
// initialised info record per submatrix (4 by default).
ZET_EXPORT ZetMatrixBase* createAndInitMatrixBase();
ZET_EXPORT ZetMatrixBase* createAndInitMatrixBaseWithDebugParameters(int debugOutputDevice, int debugLevel,
                                                                     char* debugDirectory);
// Releases the matrix and switches the debug output off (level 0, debug file closed).
ZET_EXPORT void deleteMatrixBase(ZetMatrixBase* matrix);
