// Kept for hosts that include it by this name; the declarations live in zetmatrix/flat/flat_levels.h.
#pragma once

#include "zetmatrix/flat/flat_levels.h"
