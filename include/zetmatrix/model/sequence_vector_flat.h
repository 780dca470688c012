// Kept for hosts that include it by this name; the declarations live in zetmatrix/flat/sequence_vector_flat.h.
#pragma once

#include "zetmatrix/flat/sequence_vector_flat.h"
