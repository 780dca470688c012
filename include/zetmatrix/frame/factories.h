// Kept for hosts that include it by this name; the declarations live in zetmatrix/storage/factories.h.
#pragma once

#include "zetmatrix/storage/factories.h"
