// Kept for hosts that include it by this name; the declarations live in zetmatrix/flat/flat_functions.h.
#pragma once

#include "zetmatrix/flat/flat_functions.h"
