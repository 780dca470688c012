// Number encodings: primes and number functions, ocron and gocron codes, quaternions.
#pragma once

#include "zetmatrix/numbers/gocron.h"
#include "zetmatrix/numbers/gocron_parameters.h"
#include "zetmatrix/numbers/ocron.h"
#include "zetmatrix/numbers/primes.h"
#include "zetmatrix/numbers/quaternion.h"
